// emblem.cpp: "radioact.s3d", the last scene's emblem: a gear ring around a trefoil and a hub,
// extruded, drawn by its a-b edges.
#include <utility>
#include <vector>

#include "core/portable_math.hpp"
#include "kit/space.hpp"
#include "meshes.hpp"
#include "wire.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

MeshData makeEmblem(float radius, float lift) {
  MeshData mesh;
  const double s = radius / 60.0;
  const double halfDepth = 5 * s;
  // Outlines in the x-z plane (facing the camera of the last scene, which looks along +y).
  std::vector<std::vector<std::pair<double, double>>> outlines;
  {
    outlines.push_back(toothedOutline(60 * s, 52 * s, 16, 0));
    std::vector<std::pair<double, double>> inner;
    for (int k = 0; k < 32; ++k) {
      const double a = 2 * kPi * k / 32;
      inner.push_back({45 * s * pmath::cos(a), 45 * s * pmath::sin(a)});
    }
    outlines.push_back(inner);
  }
  for (int blade = 0; blade < 3; ++blade) {
    const double mid = kPi / 2 + blade * 2 * kPi / 3, half = kPi / 6;
    std::vector<std::pair<double, double>> loop;
    for (int k = 0; k <= 6; ++k) {
      const double a = mid - half + 2 * half * k / 6;
      loop.push_back({38 * s * pmath::cos(a), 38 * s * pmath::sin(a)});
    }
    for (int k = 2; k >= 0; --k) {
      const double a = mid - half + 2 * half * k / 2;
      loop.push_back({12 * s * pmath::cos(a), 12 * s * pmath::sin(a)});
    }
    outlines.push_back(loop);
  }
  {
    std::vector<std::pair<double, double>> disc;
    for (int k = 0; k < 12; ++k) {
      const double a = 2 * kPi * k / 12;
      disc.push_back({7 * s * pmath::cos(a), 7 * s * pmath::sin(a)});
    }
    outlines.push_back(disc);
  }
  // Each outline: front and back loops fanned from a centre vertex (outline edges as a-b), and
  // depth edges at every other corner.
  for (const auto& outline : outlines) {
    const std::size_t n = outline.size();
    double cx = 0, cz = 0;
    for (const auto& [x, z] : outline) {
      cx += x;
      cz += z;
    }
    cx /= double(n);
    cz /= double(n);
    std::int32_t first[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
      const double y = side ? halfDepth : -halfDepth;
      const std::int32_t centre = mesh.addVertex(float(cx), float(y), float(cz + lift));
      first[side] = std::int32_t(mesh.vertices.size());
      for (const auto& [x, z] : outline) mesh.addVertex(float(x), float(y), float(z + lift));
      for (std::size_t k = 0; k < n; ++k)
        mesh.faces.push_back(
            {first[side] + std::int32_t(k), first[side] + std::int32_t((k + 1) % n), centre, kDrawAB});
    }
    for (std::size_t k = 0; k < n; k += 2)
      mesh.faces.push_back({first[0] + std::int32_t(k), first[1] + std::int32_t(k),
                            first[1] + std::int32_t((k + 1) % n), kDrawAB});
  }
  return mesh;
}

}  // namespace marovel::forge
