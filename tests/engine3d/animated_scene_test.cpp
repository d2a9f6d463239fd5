// Key files and animated scenes.
#include "engine3d/animated_scene.hpp"

#include <gtest/gtest.h>

#include "archive/archive.hpp"
#include "assets/fixtures.hpp"

namespace marovel::engine3d {
namespace {

using assets::Mesh;
using assets::testing::Bytes;
using assets::testing::ScratchDir;

// 101 position points (1, 2, 3), then 101 target points (n, 0, -n).
Bytes keyFile() {
  // Each point is three floats, so a track is 101 × 12 = 1212 bytes and the whole file 2424.
  Bytes b;
  for (int n = 0; n < 101; ++n) b.f32(1).f32(2).f32(3);
  for (int n = 0; n < 101; ++n) b.f32(static_cast<float>(n)).f32(0).f32(static_cast<float>(-n));
  return b;
}

// Three vertices and one face: twelve floats, then the face's three indices and a flags word whose
// top byte is 7.
Bytes triangleMesh() {
  Bytes b;
  b.i32(3).i32(1);
  for (int i = 0; i < 12; ++i) b.f32(static_cast<float>(i));
  b.i32(0).i32(1).i32(2).u32(7u << 24);
  return b;
}

TEST(AnimatedScene, FieldOfViewIsTheExtendedQuotientStoredOnce) {
  EXPECT_NEAR(animatedSceneFieldOfView(), 48.0024033, 5e-7);
}

TEST(AnimatedScene, LoadsTracksMeshAndLens) {
  ScratchDir dir;
  Bytes key = keyFile();
  // 2424 bytes are exactly the two tracks; the 8 extra bytes must not shift or change any point.
  key.f32(99).f32(99);  // bytes past 2424 are ignored
  const std::string keyName = dir.write("scene.key", key.data);
  const std::string meshName = dir.write("scene.s3d", triangleMesh().data);
  archive::ArchiveSystem system;
  Mesh mesh;
  AnimatedCamera scene{};
  // A nonzero roll shows that loading resets the camera's roll to 0.
  scene.camera.roll = 33;
  loadAnimatedScene(system, mesh, scene, meshName, keyName);
  EXPECT_EQ(mesh.vertexCount, 3);
  EXPECT_EQ(mesh.faces[0].flags, 7u << 24);
  EXPECT_EQ(scene.camera.fieldOfView, animatedSceneFieldOfView());
  EXPECT_EQ(scene.camera.roll, 0.0f);
  EXPECT_EQ(scene.targetTrack.points[100].first, 100.0f);
  EXPECT_EQ(scene.targetTrack.points[100].third, -100.0f);
  // Every position point is (1, 2, 3): the camera sits at (1, 3, 2) at every time.
  for (float time : {0.0f, 7.5f, 31.99f}) {
    core::Vector3 p{};
    // The track point (1, 2, 3) comes out as (1, 3, 2), so the second and third stored values land
    // in z and y.
    evaluateCameraTrack(scene.positionTrack, time, p);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    EXPECT_FLOAT_EQ(p.z, 2.0f);
  }
}

TEST(AnimatedScene, ShortKeyFileLeavesZerosAndWarns) {
  Bytes key = keyFile();
  // 1212 bytes cover the position track and 120 more cover ten target points: 1332 bytes, the
  // count the warning reports beside the expected 2424.
  key.data.resize(1212 + 12 * 10);  // the position track and ten target points
  AnimatedCamera scene{};
  // Filling with 5s shows that target points past the read ones become zeros rather than staying
  // as they were.
  for (auto& p : scene.targetTrack.points) p = TrackPoint{5, 5, 5};
  ::testing::internal::CaptureStderr();
  parseKeyFile(scene, key.data, "short.key");
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("short.key"), std::string::npos);
  EXPECT_NE(message.find("2424"), std::string::npos);
  EXPECT_NE(message.find("1332"), std::string::npos);
  EXPECT_EQ(scene.targetTrack.points[9].first, 9.0f);
  EXPECT_EQ(scene.targetTrack.points[10].first, 0.0f);
  EXPECT_EQ(scene.targetTrack.points[100].third, 0.0f);
  EXPECT_EQ(scene.positionTrack.points[100].second, 2.0f);
}

TEST(AnimatedScene, MissingFilesGiveZeroTracksAndAnEmptyMesh) {
  ScratchDir dir;
  archive::ArchiveSystem system;
  Mesh mesh;
  AnimatedCamera scene{};
  ::testing::internal::CaptureStderr();
  // Neither file exists, so stderr must name both.
  loadAnimatedScene(system, mesh, scene, dir.file("none.s3d"), dir.file("none.key"));
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("none.key"), std::string::npos);
  EXPECT_NE(message.find("none.s3d"), std::string::npos);
  EXPECT_EQ(mesh.vertexCount, 0);
  EXPECT_EQ(scene.positionTrack.points[0].first, 0.0f);
  // The lens is still set when both files are missing.
  EXPECT_NEAR(scene.camera.fieldOfView, 48.0024033, 5e-7);
}

}  // namespace
}  // namespace marovel::engine3d
