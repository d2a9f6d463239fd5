// meshes.hpp: the meshes of the default data set and their file layout (two counts, vertex
// records of four floats, face records of three indices and a flags word, little-endian).
// The seven morph shapes share one parametric grid; the emblem is a wire object whose drawn
// edges are the a-b edges of its faces.
#pragma once

#include <cstdint>
#include <vector>

namespace marovel::forge {

inline constexpr std::uint32_t kDrawAB = 1u << 24;
inline constexpr std::uint32_t kDrawBC = 1u << 25;
inline constexpr std::uint32_t kDrawCA = 1u << 26;

struct MeshVertex {
  float x, y, z, w;
};

struct MeshTriangle {
  std::int32_t a, b, c;
  std::uint32_t flags;
};

// A mesh being built.
struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<MeshTriangle> faces;

  std::int32_t addVertex(float x, float y, float z);
  // Adds a closed polygon outline as a fan from its first corner: every outline edge is flagged
  // as drawn, the fan's inner diagonals are not.
  void addPolygon(const std::vector<std::int32_t>& loop);
};

// The file bytes of a mesh.
std::vector<std::uint8_t> serializeMesh(const MeshData& mesh);

// The morph grid: 48 columns around, 41 rings between two poles.
inline constexpr int kMorphColumns = 48;
inline constexpr int kMorphRings = 41;
inline constexpr int kMorphShapes = 7;

// Morph shape 0..6: sphere, horn torus, gear wheel, rounded cube, six-pointed star, twisted
// tower, fluted spindle. All share vertex order and faces; outside faces run clockwise on screen.
MeshData makeMorphShape(int shape);

// "tarem._3d": a small octahedron that is loaded and never drawn.
MeshData makeSmallMesh();

// "radioact.s3d": a gear ring around a trefoil, extruded; the edges to draw are a-b edges with
// bit 24 set. `radius` is the outer tooth radius in units; the emblem lies in the x-z plane,
// moved by `lift` along z (the twist axis).
MeshData makeEmblem(float radius, float lift);

// The emblem as the data set has it. The last scene projects the object around (410, 295) into
// the rectangle x 350..489, y 258..385, whose middle lies lower right; moving the emblem 62 units
// down its twist axis centres it there, and a 96-unit radius fills about 92 x 99 pixels of it.
inline constexpr float kEmblemRadius = 96.0f;
inline constexpr float kEmblemLift = -62.0f;

}  // namespace marovel::forge
