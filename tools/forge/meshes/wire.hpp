// wire.hpp: the pieces the wire meshes are built from: toothed outlines, regular polygons and
// quads in a plane spanned by two axes, and single drawn segments and polylines.
#pragma once

#include <utility>
#include <vector>

#include "kit/space.hpp"
#include "meshes.hpp"

namespace marovel::forge {

// The corners of a toothed outline in its own plane: four per tooth (root, tip, tip, root, at
// 0, 0.3, 0.55 and 0.85 of the tooth's period), the first tooth turned by `phase` radians.
std::vector<std::pair<double, double>> toothedOutline(double tip, double root, int teeth, double phase);

// Adds a toothed outline in the plane spanned by axes u and v around centre.
void addGearOutline(MeshData& mesh, Vec3 centre, Vec3 u, Vec3 v, double tip, double root, int teeth,
                    double phase);

// Adds a regular polygon with `corners` corners.
void addCircle(MeshData& mesh, Vec3 centre, Vec3 u, Vec3 v, double r, int corners, double phase = 0);

// Adds a quad polygon.
void addQuad(MeshData& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d);

// A single drawn line: a face whose only flagged edge is a-b.
void addSegment(MeshData& mesh, Vec3 a, Vec3 b);

// A drawn polyline through the points, each point one shared vertex: one face per piece, whose
// only flagged edge is a-b.
void addPolyline(MeshData& mesh, const std::vector<Vec3>& points);

}  // namespace marovel::forge
