// mesh.cpp: builds a Mesh from the bytes of a mesh file, checking the format's invariants.
#include "assets/mesh.hpp"

#include <cstdio>
#include <cstring>
#include <string>

#include "archive/archive.hpp"

namespace marovel::assets {

namespace {

// Assembles the four bytes little-endian and then reinterprets them as signed, so the bytes ff ff
// ff ff give -1, which the negative-count check below rejects.
std::int32_t readInt32(const std::uint8_t* p) {
  std::uint32_t value = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  return static_cast<std::int32_t>(value);
}

// Prints the reason, empties the mesh and returns false, so every failed check can end with a
// single return reject(...).
bool reject(Mesh& mesh, std::string_view fileName, const std::string& reason) {
  std::fprintf(stderr, "marovel: mesh \"%.*s\" rejected: %s; using an empty mesh\n",
               static_cast<int>(fileName.size()), fileName.data(), reason.c_str());
  mesh = Mesh{};
  return false;
}

}  // namespace

bool parseMesh(Mesh& mesh, std::span<const std::uint8_t> bytes, std::string_view fileName) {
  if (bytes.size() < kMeshHeaderBytes)
    return reject(mesh, fileName,
                  "file holds " + std::to_string(bytes.size()) + " bytes, fewer than the 8-byte counts");
  const std::int32_t vertexCount = readInt32(bytes.data());
  const std::int32_t faceCount = readInt32(bytes.data() + 4);
  // Negative counts are refused before they are cast to size_t, where they would wrap to huge
  // sizes.
  if (vertexCount < 0 || faceCount < 0)
    return reject(mesh, fileName,
                  "negative count (vertices " + std::to_string(vertexCount) + ", faces " +
                      std::to_string(faceCount) + ")");
  if (vertexCount > kMaxMeshVertices)
    return reject(mesh, fileName,
                  std::to_string(vertexCount) + " vertices, more than " + std::to_string(kMaxMeshVertices));
  const std::size_t vertexBytes = static_cast<std::size_t>(vertexCount) * kVertexRecordBytes;
  const std::size_t faceBytes = static_cast<std::size_t>(faceCount) * kFaceRecordBytes;
  // Example: 3 vertices and 1 face need 8 + 3*16 + 1*16 = 72 bytes; a longer file is accepted and
  // its tail ignored.
  const std::size_t needed = kMeshHeaderBytes + vertexBytes + faceBytes;
  if (bytes.size() < needed)
    return reject(mesh, fileName,
                  std::to_string(vertexCount) + " vertices and " + std::to_string(faceCount) +
                      " faces need " + std::to_string(needed) + " bytes, the file holds " +
                      std::to_string(bytes.size()));

  // Built in a local and moved into mesh only after every face passes the index check, so mesh
  // never holds a partly checked result.
  Mesh loaded;
  loaded.vertexCount = vertexCount;
  loaded.faceCount = faceCount;
  loaded.vertices.resize(static_cast<std::size_t>(vertexCount));
  loaded.cameraVertices.resize(static_cast<std::size_t>(vertexCount));
  loaded.projectedVertices.resize(static_cast<std::size_t>(vertexCount));
  loaded.faces.resize(static_cast<std::size_t>(faceCount));
  // The copy is skipped for a zero count because data() of an empty vector may be null, and memcpy
  // must not be given a null pointer even with size 0.
  if (vertexBytes != 0) std::memcpy(loaded.vertices.data(), bytes.data() + kMeshHeaderBytes, vertexBytes);
  if (faceBytes != 0)
    std::memcpy(loaded.faces.data(), bytes.data() + kMeshHeaderBytes + vertexBytes, faceBytes);
  // Indices can only be checked once the face records are copied; each of a, b, c must lie in
  // 0..vertexCount-1.
  for (std::int32_t f = 0; f < faceCount; ++f) {
    const MeshFace& face = loaded.faces[static_cast<std::size_t>(f)];
    const std::int32_t indices[3] = {face.a, face.b, face.c};
    for (std::int32_t index : indices)
      if (index < 0 || index >= vertexCount)
        return reject(mesh, fileName,
                      "face " + std::to_string(f) + " uses vertex " + std::to_string(index) + " of " +
                          std::to_string(vertexCount));
  }
  mesh = std::move(loaded);
  return true;
}

bool loadMesh(archive::ArchiveSystem& system, Mesh& mesh, std::string_view fileName) {
  const archive::WholeFile file = archive::loadWholeFile(system, fileName);
  // An open failure is reported before a read failure, each with the archive layer's own code.
  if (file.openError != 0)
    return reject(mesh, fileName, "cannot be opened (archive code " + std::to_string(file.openError) + ")");
  if (file.readError != 0)
    return reject(mesh, fileName, "cannot be read (archive code " + std::to_string(file.readError) + ")");
  return parseMesh(mesh, file.bytes, fileName);
}

}  // namespace marovel::assets
