// Cameras: view matrix and scales, and the projection of mesh vertices.
#include "engine3d/camera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace marovel::engine3d {
namespace {

Camera lookingAlongZ() {
  Camera camera{};
  camera.position = core::Vector3{0, 0, 0, 0};
  camera.target = core::Vector3{0, 0, 10, 0};
  camera.fieldOfView = 90;
  camera.roll = 0;
  computeCamera(camera);
  return camera;
}

assets::Mesh meshOf(std::initializer_list<core::Vector3> vertices) {
  assets::Mesh mesh;
  mesh.vertices = vertices;
  mesh.vertexCount = static_cast<std::int32_t>(mesh.vertices.size());
  mesh.cameraVertices.resize(mesh.vertices.size());
  mesh.projectedVertices.assign(mesh.vertices.size(), core::ProjectedVertex{-7, -7, -7, -7});
  return mesh;
}

TEST(Camera, LookingAlongZIsTheIdentityWithFloatPiScales) {
  const Camera camera = lookingAlongZ();
  const core::Matrix34 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  const float* m = &camera.viewMatrix.xx;
  const float* e = &identity.xx;
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m[i] + 0.0f, e[i]) << i;  // +0.0f folds -0 into 0
  EXPECT_EQ(camera.distance, 10.0f);
  // tan of 45 degrees with the float pi is 1.0000000437, not 1.
  EXPECT_NEAR(static_cast<double>(camera.scaleX), 319.99998601, 5e-9);
  EXPECT_NEAR(static_cast<double>(camera.scaleY), 320.03998601, 5e-9);
}

TEST(Camera, ProjectsToFloorOfTheExtendedQuotient) {
  const Camera camera = lookingAlongZ();
  assets::Mesh mesh = meshOf({core::Vector3{1, 2, 4, 5}, core::Vector3{-1, -2, 4, 0}});
  projectMesh(mesh, camera);
  EXPECT_EQ(mesh.projectedVertices[0].x, 20479);  // floor of 20479.9991, not 20480
  EXPECT_EQ(mesh.projectedVertices[0].y, 40965);
  EXPECT_EQ(mesh.projectedVertices[0].z, 1024);
  EXPECT_EQ(mesh.projectedVertices[0].spare, -7);
  EXPECT_EQ(mesh.projectedVertices[1].x, -20480);  // toward minus infinity
  EXPECT_EQ(mesh.projectedVertices[1].y, -40966);
  EXPECT_EQ(mesh.cameraVertices[0].w, 0.0f);
  EXPECT_EQ(mesh.cameraVertices[0].z, 4.0f);
}

TEST(Camera, NearPlaneAtExactlyOneIsNotProjected) {
  const Camera camera = lookingAlongZ();
  assets::Mesh mesh = meshOf({core::Vector3{1, 1, 1.0f, 0}, core::Vector3{1, 1, -3, 0},
                              core::Vector3{1, 1, std::nextafter(1.0f, 2.0f), 0}});
  projectMesh(mesh, camera);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(mesh.projectedVertices[i].x, -7) << i;
    EXPECT_EQ(mesh.projectedVertices[i].z, -7) << i;
  }
  EXPECT_EQ(mesh.cameraVertices[1].z, -3.0f);  // camera space is still written
  EXPECT_EQ(mesh.projectedVertices[2].z, 256);
}

TEST(Camera, EmptyMeshProjectsNothing) {
  const Camera camera = lookingAlongZ();
  assets::Mesh mesh;
  projectMesh(mesh, camera);
  EXPECT_TRUE(mesh.projectedVertices.empty());
}

TEST(Camera, TargetStraightAboveLooksUp) {
  Camera camera{};
  camera.position = core::Vector3{1, 2, 3, 0};
  camera.target = core::Vector3{1, 12, 3, 0};
  camera.fieldOfView = 60;
  computeCamera(camera);
  EXPECT_EQ(camera.distance, 10.0f);
  EXPECT_FLOAT_EQ(camera.viewMatrix.zy, 1.0f);  // the view direction is +y
  EXPECT_NEAR(camera.viewMatrix.yz, -1.0f, 1e-7);
  core::Vector3 r{};
  core::transformPoint(r, core::Vector3{1, 7, 3, 0}, camera.viewMatrix);
  EXPECT_NEAR(r.z, 5.0f, 1e-6);
}

TEST(Camera, Roll180TurnsThePictureUpsideDown) {
  Camera camera{};
  camera.target = core::Vector3{0, 0, 1, 0};
  camera.fieldOfView = 90;
  camera.roll = 180;
  computeCamera(camera);
  EXPECT_NEAR(camera.viewMatrix.xx, -1.0f, 1e-6);
  EXPECT_NEAR(camera.viewMatrix.yy, -1.0f, 1e-6);
  EXPECT_EQ(camera.viewMatrix.zz, 1.0f);
}

// With no viewing direction the camera looks level (pitch 0, yaw 0) instead of failing.
TEST(Camera, TargetOnThePositionLooksLevel) {
  Camera camera{};
  camera.position = core::Vector3{4, 5, 6, 0};
  camera.target = camera.position;
  camera.fieldOfView = 90;
  computeCamera(camera);
  EXPECT_EQ(camera.distance, 0.0f);
  EXPECT_EQ(camera.viewMatrix.xx, 1.0f);
  EXPECT_EQ(camera.viewMatrix.yy, 1.0f);
  EXPECT_EQ(camera.viewMatrix.zz, 1.0f);
  EXPECT_EQ(camera.viewMatrix.xw, -4.0f);
  EXPECT_EQ(camera.viewMatrix.zw, -6.0f);
}

// The fast projections (four at a time where the machine has AVX2, two at a time in SSE2, and one
// at a time) against the plain extended form over many cameras and vertices, including values made
// to land on and next to whole 1/256 steps, points behind the near plane, NaN and infinities,
// offsets and depths on either side of the 32-bit limits, and counts that leave a few vertices
// over after the groups of four.
TEST(Camera, FastProjectionMatchesTheReference) {
  std::uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<std::int32_t>(seed >> 8) - (1 << 23)) / 65536.0f;
  };
  for (int round = 0; round < 40; ++round) {
    Camera camera{};
    camera.position = core::Vector3{next(), next(), next(), 0};
    camera.target = core::Vector3{next(), next(), next(), 0};
    camera.fieldOfView = round % 4 == 0 ? 90.0f : 20.0f + static_cast<float>(round);
    camera.roll = next();
    if (round % 5 == 0)
      camera.position = core::Vector3{0, 0, 0, 0}, camera.target = core::Vector3{0, 0, 10, 0};
    computeCamera(camera);
    assets::Mesh fast = meshOf({});
    for (int i = 0; i < 2000; ++i) {
      core::Vector3 v{next(), next(), next(), next()};
      if (i % 7 == 0) v = core::Vector3{std::round(v.x / 64), std::round(v.y / 64), std::round(v.z / 64), 0};
      if (i % 11 == 0) v = core::Vector3{0, 0, v.z, 0};
      fast.vertices.push_back(v);
    }
    // Far and wide points whose depths and offsets leave the 32-bit range.
    for (core::Vector3 v :
         {core::Vector3{1e30f, -1e30f, 1e10f, 0}, core::Vector3{0, 0, 3e38f, 0},
          core::Vector3{-5e6f, 5e6f, 2e6f, 0}, core::Vector3{1e-40f, -1e-40f, 1.5f, 0},
          core::Vector3{NAN, 1, 5, 0}, core::Vector3{1, 1, INFINITY, 0}, core::Vector3{-INFINITY, 2, 7, 0},
          core::Vector3{3, 4, NAN, 0}, core::Vector3{52428.8f, -52428.8f, 2, 0},
          core::Vector3{52428.797f, -52428.805f, 2, 0}, core::Vector3{52428.81f, -52428.79f, 2, 0},
          core::Vector3{1, -1, 8388608.0f, 0}, core::Vector3{1, -1, 8388607.0f, 0}})
      fast.vertices.push_back(v);
    // The last round % 4 vertices are left out; their projected values must stay as they are.
    fast.vertexCount = static_cast<std::int32_t>(fast.vertices.size()) - round % 4;
    fast.cameraVertices.assign(fast.vertices.size(), core::Vector3{5, 6, 7, 8});
    fast.projectedVertices.assign(fast.vertices.size(), core::ProjectedVertex{1, 2, 3, 4});
    assets::Mesh plain = fast;
    assets::Mesh oneAtATime = fast;
    assets::Mesh twoAtATime = fast;
    projectMesh(fast, camera);
    projectMeshDouble(oneAtATime, camera);
    projectMeshWith(core::SimdForm::kSse2, twoAtATime, camera);
    projectMeshReference(plain, camera);
    for (const assets::Mesh* form : {&fast, &oneAtATime, &twoAtATime}) {
      ASSERT_EQ(std::memcmp(form->cameraVertices.data(), plain.cameraVertices.data(),
                            form->cameraVertices.size() * sizeof(core::Vector3)),
                0)
          << round;
      ASSERT_EQ(std::memcmp(form->projectedVertices.data(), plain.projectedVertices.data(),
                            form->projectedVertices.size() * sizeof(core::ProjectedVertex)),
                0)
          << round;
    }
  }
}

// Meshes on a whole-number grid (as the flights' floors and gears are) meet camera-space sums that
// lie exactly halfway between two floats, or within a tiny term of it, far more often than random
// points do; the fast forms settle them from the exact sum, or hand them to the extended form, and
// must round them as it does.
TEST(Camera, GridMeshesMatchTheReference) {
  std::uint32_t seed = 7;
  auto next = [&seed](int range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<std::int32_t>(seed >> 8) % range);
  };
  for (int round = 0; round < 24; ++round) {
    Camera camera{};
    camera.position = core::Vector3{next(700), next(100), next(700), 0};
    camera.target = core::Vector3{next(700), next(100), next(700), 0};
    camera.fieldOfView = round % 2 == 0 ? 48.0024033f : 90.0f;
    camera.roll = round % 3 == 0 ? 0.0f : next(360) * 0.08f;
    computeCamera(camera);
    assets::Mesh fast = meshOf({});
    // Whole heights, and two tiny ones (as a model's cos(90 degrees) leaves them) that move a
    // grid point's tie by far less than the fast form's margin.
    for (float y : {-90.0f, -64.0f, 0.0f, 12.0f, 130.0f, 3.91887e-15f, -1.17566e-14f})
      for (int x = -720; x <= 720; x += 24)
        for (int z = -720; z <= 720; z += 24)
          fast.vertices.push_back(core::Vector3{static_cast<float>(x), y, static_cast<float>(z), 0});
    fast.vertexCount = static_cast<std::int32_t>(fast.vertices.size());
    fast.cameraVertices.assign(fast.vertices.size(), core::Vector3{5, 6, 7, 8});
    fast.projectedVertices.assign(fast.vertices.size(), core::ProjectedVertex{1, 2, 3, 4});
    assets::Mesh plain = fast;
    projectMeshReference(plain, camera);
    for (core::SimdForm form : {core::SimdForm::kSse2, core::SimdForm::kAvx2}) {
      assets::Mesh mesh = fast;
      projectMeshWith(form, mesh, camera);
      ASSERT_EQ(std::memcmp(mesh.cameraVertices.data(), plain.cameraVertices.data(),
                            mesh.cameraVertices.size() * sizeof(core::Vector3)),
                0)
          << round << " form " << static_cast<int>(form);
      ASSERT_EQ(std::memcmp(mesh.projectedVertices.data(), plain.projectedVertices.data(),
                            mesh.projectedVertices.size() * sizeof(core::ProjectedVertex)),
                0)
          << round << " form " << static_cast<int>(form);
    }
    assets::Mesh oneAtATime = fast;
    projectMeshDouble(oneAtATime, camera);
    ASSERT_EQ(std::memcmp(oneAtATime.cameraVertices.data(), plain.cameraVertices.data(),
                          oneAtATime.cameraVertices.size() * sizeof(core::Vector3)),
              0)
        << round;
  }
}

// A camera-space x of exactly 1 + 2^-24 lies halfway between two floats; the margin test cannot
// decide it, and the exact sum (or the extended form) rounds the tie to even (1.0).
TEST(Camera, TiesBetweenFloatsTakeTheExtendedPath) {
  Camera camera{};
  camera.position = core::Vector3{-0x1p-24f, 0, 0, 0};
  camera.target = core::Vector3{-0x1p-24f, 0, 10, 0};
  camera.fieldOfView = 90;
  computeCamera(camera);
  ASSERT_EQ(camera.viewMatrix.xw, 0x1p-24f);
  // In front of the camera and (z = -4) behind it, where only the camera-space values are written.
  for (float z : {4.0f, -4.0f}) {
    const assets::Mesh start = meshOf({core::Vector3{1, 0, z, 0}, core::Vector3{1.0f + 0x1p-23f, 0, z, 0}});
    assets::Mesh plain = start;
    projectMeshReference(plain, camera);
    EXPECT_EQ(plain.cameraVertices[0].x, 1.0f);
    EXPECT_EQ(plain.cameraVertices[1].x, 1.0f + 0x1p-22f);  // 1 + 3 * 2^-24 ties up to even
    for (core::SimdForm form : {core::SimdForm::kSse2, core::SimdForm::kAvx2}) {
      assets::Mesh fast = start;
      projectMeshWith(form, fast, camera);
      EXPECT_EQ(
          std::memcmp(fast.cameraVertices.data(), plain.cameraVertices.data(), 2 * sizeof(core::Vector3)), 0)
          << z << " form " << static_cast<int>(form);
      EXPECT_EQ(std::memcmp(fast.projectedVertices.data(), plain.projectedVertices.data(),
                            2 * sizeof(core::ProjectedVertex)),
                0)
          << z << " form " << static_cast<int>(form);
    }
  }
}

}  // namespace
}  // namespace marovel::engine3d
