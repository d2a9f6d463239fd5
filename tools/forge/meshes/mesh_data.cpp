// mesh_data.cpp: a mesh being built (vertices, and polygons fanned into flagged triangles) and
// its file layout.
#include "kit/le_bytes.hpp"
#include "meshes.hpp"

namespace marovel::forge {

std::int32_t MeshData::addVertex(float x, float y, float z) {
  vertices.push_back({x, y, z, 0.0f});
  return std::int32_t(vertices.size() - 1);
}

// Builds a fan around loop[0] and flags only the outline edges. For the corners {p, q, r, s}, the
// faces are (p, q, r) with AB|BC and (p, r, s) with BC|CA. The diagonal p-r is the CA edge of the
// first face and the AB edge of the second, so it is never flagged.
void MeshData::addPolygon(const std::vector<std::int32_t>& loop) {
  const std::size_t n = loop.size();
  // Loops with fewer than three corners add no face, but any vertices already added for them stay
  // in the mesh.
  if (n < 3) return;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    std::uint32_t flags = kDrawBC;
    if (i == 1) flags |= kDrawAB;
    if (i + 2 == n) flags |= kDrawCA;
    faces.push_back({loop[0], loop[i], loop[i + 1], flags});
  }
}

std::vector<std::uint8_t> serializeMesh(const MeshData& mesh) {
  std::vector<std::uint8_t> out;
  // Reserves 8 bytes for the two counts plus 16 bytes for each vertex record and each face record,
  // so the size is exact.
  out.reserve(8 + 16 * (mesh.vertices.size() + mesh.faces.size()));
  put32(out, std::uint32_t(mesh.vertices.size()));
  put32(out, std::uint32_t(mesh.faces.size()));
  for (const MeshVertex& v : mesh.vertices) {
    putFloat(out, v.x);
    putFloat(out, v.y);
    putFloat(out, v.z);
    putFloat(out, v.w);
  }
  for (const MeshTriangle& f : mesh.faces) {
    put32(out, std::uint32_t(f.a));
    put32(out, std::uint32_t(f.b));
    put32(out, std::uint32_t(f.c));
    put32(out, f.flags);
  }
  return out;
}

}  // namespace marovel::forge
