// small_mesh.cpp: "tarem._3d", the small octahedron the data set carries and no scene draws.
#include "meshes.hpp"

namespace marovel::forge {

MeshData makeSmallMesh() {
  MeshData mesh;
  const float r = 20;
  const std::int32_t px = mesh.addVertex(r, 0, 0), nx = mesh.addVertex(-r, 0, 0);
  const std::int32_t py = mesh.addVertex(0, r, 0), ny = mesh.addVertex(0, -r, 0);
  const std::int32_t pz = mesh.addVertex(0, 0, r), nz = mesh.addVertex(0, 0, -r);
  const std::uint32_t all = kDrawAB | kDrawBC | kDrawCA;
  const std::int32_t ring[4] = {px, pz, nx, nz};
  for (int i = 0; i < 4; ++i) {
    mesh.faces.push_back({py, ring[(i + 1) % 4], ring[i], all});
    mesh.faces.push_back({ny, ring[i], ring[(i + 1) % 4], all});
  }
  return mesh;
}

}  // namespace marovel::forge
