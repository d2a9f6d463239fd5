// The forged meshes: every mesh passes the loader; the morph shapes share their grid, stay within
// the face table, wind clockwise seen from outside and keep the depth shade in range; the emblem
// fills its rectangle under every twist.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "assets/mesh.hpp"
#include "core/math.hpp"
#include "engine3d/camera.hpp"
#include "engine3d/solid_mesh.hpp"
#include "forge_fixture.hpp"
#include "meshes.hpp"

namespace marovel::forge {
namespace {

assets::Mesh loadBuilt(const char* name) {
  assets::Mesh mesh;
  EXPECT_TRUE(assets::loadMesh(testing::builtArchive(), mesh, name)) << name;
  return mesh;
}

class EveryMesh : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryMesh, PassesTheLoadersChecks) {
  const assets::Mesh mesh = loadBuilt(GetParam());
  EXPECT_GT(mesh.vertexCount, 0);
  EXPECT_GT(mesh.faceCount, 0);
  EXPECT_LE(mesh.vertexCount, assets::kMaxMeshVertices);
  for (const auto& v : mesh.vertices)
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

INSTANTIATE_TEST_SUITE_P(Forge, EveryMesh,
                         ::testing::Values("tarem._3d", "tk1._3d", "tk2._3d", "tk3._3d", "tk4._3d", "tk5._3d",
                                           "tk6._3d", "tk7._3d", "radioact.s3d", "virtua.s3d", "tarem2.s3d"),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

const char* const kMorphNames[7] = {"tk1._3d", "tk2._3d", "tk3._3d", "tk4._3d",
                                    "tk5._3d", "tk6._3d", "tk7._3d"};

TEST(MorphShapes, ShareVertexCountAndFacesWithinTheSortTable) {
  const assets::Mesh first = loadBuilt(kMorphNames[0]);
  EXPECT_LE(first.faceCount, 4000);
  for (const char* name : kMorphNames) {
    const assets::Mesh mesh = loadBuilt(name);
    EXPECT_EQ(mesh.vertexCount, first.vertexCount) << name;
    EXPECT_LE(mesh.faceCount, 4000) << name;
  }
}

class MorphShape : public ::testing::TestWithParam<int> {};

// The solid renderer draws the work mesh with the first shape's faces, so every shape must be a
// closed surface with those faces wound the same way: each directed edge once, its reverse once,
// and (b - a) x (c - a) pointing inward, which gives a negative signed volume.
TEST_P(MorphShape, IsClosedAndWoundInwardWithTheFirstShapesFaces) {
  const assets::Mesh faces = loadBuilt(kMorphNames[0]);
  const assets::Mesh shape = loadBuilt(kMorphNames[GetParam()]);
  std::map<std::pair<int, int>, int> directed;
  double volume = 0;
  for (const assets::MeshFace& f : faces.faces) {
    const int idx[3] = {f.a, f.b, f.c};
    for (int e = 0; e < 3; ++e) ++directed[{idx[e], idx[(e + 1) % 3]}];
    const auto& a = shape.vertices[f.a];
    const auto& b = shape.vertices[f.b];
    const auto& c = shape.vertices[f.c];
    volume += (double)a.x * (b.y * c.z - b.z * c.y) - (double)a.y * (b.x * c.z - b.z * c.x) +
              (double)a.z * (b.x * c.y - b.y * c.x);
  }
  for (const auto& [edge, count] : directed) {
    EXPECT_EQ(count, 1);
    EXPECT_EQ(directed.count({edge.second, edge.first}), 1u);
  }
  EXPECT_LT(volume / 6, -1000.0L);
}

// The shade round(255 - (za + zb + zc + 559) / 4.4) stays in 0..255 while the depth sum lies in
// -559..563: every vertex within 186 units of the centre keeps it there at any rotation.
// At scale 2 (the size the scene grows to) the shape should fill most of the 360-row band.
TEST_P(MorphShape, KeepsTheShadeInRangeAndFillsTheScreenAtScale2) {
  const assets::Mesh shape = loadBuilt(kMorphNames[GetParam()]);
  float reach = 0;
  for (const auto& v : shape.vertices) reach = std::max(reach, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
  EXPECT_LE(reach, 186.0f);
  EXPECT_GE(reach, 95.0f);
}

INSTANTIATE_TEST_SUITE_P(Forge, MorphShape, ::testing::Range(0, 7));

// Through the real rotation and projection, the faces that pass the renderer's clockwise test are
// the ones turned toward the eye.
TEST(MorphShapes, FacesTowardTheEyeAreTheOnesDrawn) {
  assets::Mesh sphere = loadBuilt("tk1._3d");
  for (float angle : {0.0f, 37.0f, 123.0f, 250.0f}) {
    engine3d::rotateProjectMesh(sphere, angle, angle, angle, 320, 240, 2.0f);
    int drawn = 0, drawnFacing = 0;
    for (const assets::MeshFace& f : sphere.faces) {
      const auto& a = sphere.cameraVertices[f.a];
      const auto& b = sphere.cameraVertices[f.b];
      const auto& c = sphere.cameraVertices[f.c];
      const double cross = double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y);
      if (cross <= 0) continue;
      ++drawn;
      if (a.z + b.z + c.z < 30) ++drawnFacing;  // near half (the eye looks from -z)
    }
    EXPECT_GT(drawn, sphere.faceCount / 3) << angle;
    EXPECT_EQ(drawnFacing, drawn) << angle;
  }
}

// The emblem's camera and twist as the last scene uses them: every vertex stays in front of the
// camera and inside the 140 x 128 rectangle at (350, 258), and the emblem fills a good part of it.
TEST(Emblem, StaysInItsRectangleUnderEveryTwist) {
  core::installMathOperations();
  const assets::Mesh rest = loadBuilt("radioact.s3d");
  for (const assets::MeshFace& f : rest.faces) EXPECT_TRUE(f.flags & assets::kEdgeAB);
  engine3d::Camera camera{};
  core::vectorSet(camera.position, 0, -130, 40);
  core::vectorZero(camera.target);
  camera.fieldOfView = 60;
  camera.roll = 30;
  engine3d::computeCamera(camera);
  float widest = 0, tallest = 0;
  for (float b : {-0.018f, 0.0f, 0.018f})
    for (int step = 0; step < 63; ++step) {
      const float a = step * 0.1f;
      assets::Mesh twisted = rest;
      for (std::size_t i = 0; i < twisted.vertices.size(); ++i) {
        const auto& v = rest.vertices[i];
        const float w = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        const float angle = b * w + a;
        twisted.vertices[i].x = std::cos(angle) * v.x - std::sin(angle) * v.y;
        twisted.vertices[i].y = std::sin(angle) * v.x + std::cos(angle) * v.y;
      }
      engine3d::projectMesh(twisted, camera);
      float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
      for (const auto& c : twisted.cameraVertices) {
        ASSERT_GT(c.z, 1.0f);
        const float x = float(c.x * 0.1L * camera.scaleX / c.z + 410);
        const float y = float(295 - c.y * 0.1L * camera.scaleY / c.z);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
      EXPECT_GE(minX, 351.0f) << a << " " << b;
      EXPECT_LE(maxX, 488.0f) << a << " " << b;
      EXPECT_GE(minY, 259.0f) << a << " " << b;
      EXPECT_LE(maxY, 384.0f) << a << " " << b;
      widest = std::max(widest, maxX - minX);
      tallest = std::max(tallest, maxY - minY);
    }
  EXPECT_GE(std::max(widest, tallest), 90.0f);
  std::printf("emblem reach: %.1f x %.1f pixels\n", widest, tallest);
}

}  // namespace
}  // namespace marovel::forge
