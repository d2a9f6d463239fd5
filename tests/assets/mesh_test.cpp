// The mesh format: loading, independent copies, and the files it refuses.
#include "assets/mesh.hpp"

#include <gtest/gtest.h>

#include "archive/archive.hpp"
#include "assets/fixtures.hpp"

namespace marovel::assets {
namespace {

using testing::Bytes;
using testing::ScratchDir;

// Builds a 72-byte file: two i32 counts (3 vertices, 1 face), then 16 bytes per vertex as four
// floats x, y, z, w, then each face as three i32 vertex indices and a u32 flags word. The total of
// 8 + 3 * 16 + 16 is the figure the countsBeyondFile case expects in its message.
Bytes triangleFile() {
  Bytes b;
  b.i32(3).i32(1);
  b.f32(1).f32(2).f32(3).f32(4);
  b.f32(-1).f32(0.5f).f32(0).f32(0);
  b.f32(0).f32(0).f32(9).f32(-2);
  // The flags carry all three edge bits plus 0x55. The checks below read the edge bits and the low
  // byte separately.
  b.i32(0).i32(1).i32(2).u32(kEdgeAB | kEdgeBC | kEdgeCA | 0x55u);
  return b;
}

// A file holding only the two counts, both zero, is complete and valid.
TEST(MeshFormat, EightZeroBytesGiveAnEmptyMesh) {
  Mesh mesh;
  EXPECT_TRUE(parseMesh(mesh, Bytes{}.i32(0).i32(0).data, "empty._3d"));
  EXPECT_EQ(mesh.vertexCount, 0);
  EXPECT_EQ(mesh.faceCount, 0);
  EXPECT_TRUE(mesh.vertices.empty());
  EXPECT_TRUE(mesh.faces.empty());
}

TEST(MeshFormat, TriangleWithAllEdgesMarked) {
  Bytes file = triangleFile();
  file.data.push_back(0xEE);  // bytes after the last face are ignored
  Mesh mesh;
  ASSERT_TRUE(parseMesh(mesh, file.data, "tri._3d"));
  ASSERT_EQ(mesh.vertexCount, 3);
  ASSERT_EQ(mesh.faceCount, 1);
  EXPECT_EQ(mesh.vertices[0].w, 4.0f);  // w kept as stored
  EXPECT_EQ(mesh.vertices[1].y, 0.5f);
  EXPECT_EQ(mesh.vertices[2].z, 9.0f);
  EXPECT_EQ(mesh.faces[0].a, 0);
  EXPECT_EQ(mesh.faces[0].c, 2);
  // Masking tests only that the three edge bits survive, whatever else the flags hold.
  EXPECT_EQ(mesh.faces[0].flags & (kEdgeAB | kEdgeBC | kEdgeCA), kEdgeAB | kEdgeBC | kEdgeCA);
  EXPECT_EQ(mesh.faces[0].flags & 0xFFu, 0x55u);
  // Parsing sizes the per-vertex camera and projection buffers to vertexCount, though the file
  // holds no data for them.
  EXPECT_EQ(mesh.cameraVertices.size(), 3u);
  EXPECT_EQ(mesh.projectedVertices.size(), 3u);
}

TEST(MeshFormat, LoadsThroughTheArchiveLayerIntoIndependentCopies) {
  ScratchDir dir;
  const std::string name = dir.write("tri._3d", triangleFile().data);
  archive::ArchiveSystem system;
  Mesh work, kept;
  ASSERT_TRUE(loadMesh(system, work, name));
  ASSERT_TRUE(loadMesh(system, kept, name));
  // Two loads of the same file through one ArchiveSystem give separate vertex storage, so writing
  // to one leaves the other at its stored 1.0.
  work.vertices[0].x = 100;
  EXPECT_EQ(kept.vertices[0].x, 1.0f);
}

TEST(MeshFormat, MissingFileGivesAnEmptyMesh) {
  ScratchDir dir;
  archive::ArchiveSystem system;
  Mesh mesh;
  // A non-zero count set beforehand shows that a failed load resets the mesh rather than leaving
  // it as it was.
  mesh.vertexCount = 5;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(loadMesh(system, mesh, dir.file("absent._3d")));
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("absent._3d"), std::string::npos);
  EXPECT_EQ(mesh.vertexCount, 0);
  EXPECT_TRUE(mesh.vertices.empty());
}

struct RejectCase {
  const char* name;
  Bytes file;
  const char* reason;  // part of the message
};

class RejectedMesh : public ::testing::TestWithParam<RejectCase> {};

TEST_P(RejectedMesh, LoadsEmptyWithAMessageNamingFileAndReason) {
  const RejectCase& c = GetParam();
  Mesh mesh;
  mesh.vertexCount = 9;  // whatever was there is replaced by an empty mesh
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(parseMesh(mesh, c.file.data, "bad.s3d"));
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("bad.s3d"), std::string::npos) << message;
  EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  EXPECT_EQ(mesh.vertexCount, 0);
  EXPECT_EQ(mesh.faceCount, 0);
  EXPECT_TRUE(mesh.vertices.empty());
  EXPECT_TRUE(mesh.faces.empty());
}

// Builds two all-zero vertices (eight floats) and one face with the given indices and zero flags,
// so only indices 0 and 1 are in range.
Bytes withFace(std::int32_t a, std::int32_t b, std::int32_t c) {
  Bytes f;
  f.i32(2).i32(1);
  for (int i = 0; i < 8; ++i) f.f32(0);
  f.i32(a).i32(b).i32(c).u32(0);
  return f;
}

// hugeCounts needs 8 + 30000 * 16 + 2147483647 * 16 = 34360218360 bytes against an 8-byte file.
// tooManyVertices must report the vertex limit even though its 8-byte file is also too short for
// 32768 vertices.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedMesh,
    ::testing::Values(RejectCase{"negativeVertices", Bytes{}.i32(-1).i32(0), "negative"},
                      RejectCase{"negativeFaces", Bytes{}.i32(0).i32(-5), "negative"},
                      RejectCase{"shorterThanCounts", Bytes{}.i32(0), "fewer than"},
                      RejectCase{"countsBeyondFile", Bytes{}.i32(3).i32(1).f32(0), "need 72 bytes"},
                      RejectCase{"hugeCounts", Bytes{}.i32(30000).i32(0x7FFFFFFF), "need"},
                      RejectCase{"indexAtVertexCount", withFace(0, 1, 2), "uses vertex 2 of 2"},
                      RejectCase{"negativeIndex", withFace(0, -1, 1), "uses vertex -1"},
                      RejectCase{"tooManyVertices", Bytes{}.i32(32768).i32(0), "more than 32767"}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit is inclusive: 32767 vertices with no faces need 8 + 16 * 32767 = 524280 zero bytes,
// and that file loads.
TEST(MeshFormat, LargestProjectableVertexCountIsAccepted) {
  Bytes file;
  file.i32(32767).i32(0);
  file.data.resize(8 + 16 * 32767, 0);
  Mesh mesh;
  EXPECT_TRUE(parseMesh(mesh, file.data, "big.s3d"));
  EXPECT_EQ(mesh.vertexCount, 32767);
}

}  // namespace
}  // namespace marovel::assets
