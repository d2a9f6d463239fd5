// mesh.hpp: the triangle mesh and its file format (no header: two counts, vertex records, faces).
// A Mesh owns its arrays; loading the same file twice gives two independent copies.
// A file that breaks the format's invariants loads as an empty mesh, with a message on stderr.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/math.hpp"

namespace marovel::archive {
struct ArchiveSystem;
}

namespace marovel::assets {

using core::ProjectedVertex;
using core::Vector3;

inline constexpr std::uint32_t kEdgeAB = 1u << 24;  // face flag: edge a-b is drawn
inline constexpr std::uint32_t kEdgeBC = 1u << 25;  // face flag: edge b-c is drawn
inline constexpr std::uint32_t kEdgeCA = 1u << 26;  // face flag: edge c-a is drawn
// The projection counts vertices with a 16-bit signed index.
inline constexpr std::int32_t kMaxMeshVertices = 32767;
inline constexpr std::size_t kMeshHeaderBytes = 8;
inline constexpr std::size_t kVertexRecordBytes = 16;
inline constexpr std::size_t kFaceRecordBytes = 16;

// Three vertex indices and the flags word (bits 24..26 mark edges a-b, b-c, c-a as drawn).
struct MeshFace {
  std::int32_t a, b, c;
  std::uint32_t flags;
};
static_assert(sizeof(MeshFace) == 16);

// The in-memory mesh. cameraVertices and projectedVertices are sized like vertices and written by
// the projection.
struct Mesh {
  std::int32_t vertexCount = 0;
  std::int32_t faceCount = 0;
  std::vector<Vector3> vertices;
  std::vector<Vector3> cameraVertices;
  std::vector<ProjectedVertex> projectedVertices;
  std::vector<MeshFace> faces;
};

// Builds mesh from the bytes of a mesh file. Returns false (mesh left empty, reason on stderr
// naming fileName) when a count is negative or larger than the file holds, a face index is outside
// the vertices, or there are more than 32,767 vertices. Bytes after the last face are ignored.
bool parseMesh(Mesh& mesh, std::span<const std::uint8_t> bytes, std::string_view fileName);

// Loads the mesh file fileName through the archive layer into mesh (new arrays owned by mesh).
// A file that cannot be opened or breaks the format leaves an empty mesh and a message on stderr.
bool loadMesh(archive::ArchiveSystem& system, Mesh& mesh, std::string_view fileName);

}  // namespace marovel::assets
