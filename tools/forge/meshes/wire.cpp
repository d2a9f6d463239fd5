// wire.cpp: toothed outlines, polygons, quads, segments and polylines added to a mesh.
#include "wire.hpp"

#include "core/portable_math.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

// Produces 4 * teeth corners. For example, with teeth = 10 the first tooth's corners lie at phase
// plus 0, 0.03, 0.055 and 0.085 of a full turn, and each later tooth repeats that pattern a tenth
// of a turn further on.
std::vector<std::pair<double, double>> toothedOutline(double tip, double root, int teeth, double phase) {
  std::vector<std::pair<double, double>> corners;
  const double fraction[4] = {0.0, 0.3, 0.55, 0.85};
  for (int t = 0; t < teeth; ++t)
    for (int k = 0; k < 4; ++k) {
      const double a = phase + 2 * kPi * (t + fraction[k]) / teeth;
      // Only the second and third corners of a tooth sit at the tip radius, which gives each tooth
      // a flat top between two slanted flanks.
      const double r = (k == 1 || k == 2) ? tip : root;
      corners.push_back({r * pmath::cos(a), r * pmath::sin(a)});
    }
  return corners;
}

void addGearOutline(MeshData& mesh, Vec3 centre, Vec3 u, Vec3 v, double tip, double root, int teeth,
                    double phase) {
  std::vector<std::int32_t> loop;
  for (const auto& [x, y] : toothedOutline(tip, root, teeth, phase)) {
    // The outline's first coordinate runs along u and its second along v. Neither axis is
    // normalised, so their lengths scale the outline.
    const Vec3 p = centre + u * x + v * y;
    loop.push_back(mesh.addVertex(float(p.x), float(p.y), float(p.z)));
  }
  mesh.addPolygon(loop);
}

// A count below three adds its vertices but no face, because addPolygon skips such loops.
void addCircle(MeshData& mesh, Vec3 centre, Vec3 u, Vec3 v, double r, int corners, double phase) {
  std::vector<std::int32_t> loop;
  for (int k = 0; k < corners; ++k) {
    const double a = phase + 2 * kPi * k / corners;
    const Vec3 p = centre + u * (r * pmath::cos(a)) + v * (r * pmath::sin(a));
    loop.push_back(mesh.addVertex(float(p.x), float(p.y), float(p.z)));
  }
  mesh.addPolygon(loop);
}

// Each call creates four new vertices, so adjacent quads never share corners. The fan turns the
// quad into the faces (a, b, c) and (a, c, d), with only the four sides flagged.
void addQuad(MeshData& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  mesh.addPolygon({mesh.addVertex(float(a.x), float(a.y), float(a.z)),
                   mesh.addVertex(float(b.x), float(b.y), float(b.z)),
                   mesh.addVertex(float(c.x), float(c.y), float(c.z)),
                   mesh.addVertex(float(d.x), float(d.y), float(d.z))});
}

void addSegment(MeshData& mesh, Vec3 a, Vec3 b) {
  const std::int32_t ia = mesh.addVertex(float(a.x), float(a.y), float(a.z));
  const std::int32_t ib = mesh.addVertex(float(b.x), float(b.y), float(b.z));
  // The face is degenerate (c repeats b) and only AB is flagged, so exactly one line between the
  // two points is drawn.
  mesh.faces.push_back({ia, ib, ib, kDrawAB});
}

// With n points this adds n vertices and n - 1 faces; a single point adds one vertex and no face.
void addPolyline(MeshData& mesh, const std::vector<Vec3>& points) {
  std::vector<std::int32_t> ids;
  for (const Vec3& p : points) ids.push_back(mesh.addVertex(float(p.x), float(p.y), float(p.z)));
  for (std::size_t i = 0; i + 1 < ids.size(); ++i)
    mesh.faces.push_back({ids[i], ids[i + 1], ids[i + 1], kDrawAB});
}

}  // namespace marovel::forge
