// Keyframed wire scenes: edge flags, the near-plane cut at 1.01 and the far limit.
#include "engine3d/wire_scene.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "core/exact.hpp"
#include "draw/draw_fixture.hpp"

namespace marovel::engine3d {

using draw::glow8_t;
namespace {

using testing::blackFrame;
using testing::byteAt;
using testing::shadeTable;

// A camera at the origin looking along +z (field of view 90, roll 0), on every track point.
std::unique_ptr<AnimatedCamera> straightCamera() {
  auto scene = std::make_unique<AnimatedCamera>();
  for (int k = 0; k < kTrackPoints; ++k) {
    scene->positionTrack.points[k] = {0, 0, 0};
    scene->targetTrack.points[k] = {0, 10, 0};  // the second stored coordinate becomes z
  }
  scene->camera.fieldOfView = 90;
  scene->camera.roll = 0;
  return scene;
}

assets::Mesh triangleMesh(std::uint32_t flags, float z) {
  assets::Mesh mesh;
  mesh.vertexCount = 3;
  mesh.faceCount = 1;
  // At z = 10 these project to (256, 240), (384, 240) and (320, 176).
  mesh.vertices = {{-2, 0, z, 0}, {2, 0, z, 0}, {0, 2, z, 0}};
  mesh.cameraVertices.resize(3);
  mesh.projectedVertices.resize(3);
  mesh.faces = {{0, 1, 2, flags}};
  return mesh;
}

struct FlagCase {
  const char* name;
  std::uint32_t flags;
  bool ab, bc, ca;
};

class WireEdgeFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(WireEdgeFlags, DrawTheMarkedEdges) {
  const FlagCase& c = GetParam();
  auto scene = straightCamera();
  assets::Mesh mesh = triangleMesh(c.flags, 10);
  auto frame = blackFrame();
  drawAnimatedWireScene(*frame, shadeTable(), mesh, *scene, 0.25f, 0xFFFF);
  // Midpoints of a-b, b-c and c-a on screen.
  EXPECT_EQ(byteAt(*frame, 320, 240, 0) > 0, c.ab);
  EXPECT_EQ(byteAt(*frame, 352, 208, 0) > 0, c.bc);
  EXPECT_EQ(byteAt(*frame, 288, 208, 0) > 0, c.ca);
}

INSTANTIATE_TEST_SUITE_P(Flags, WireEdgeFlags,
                         ::testing::Values(FlagCase{"none", 0, false, false, false},
                                           FlagCase{"ab", assets::kEdgeAB, true, false, false},
                                           FlagCase{"bc", assets::kEdgeBC, false, true, false},
                                           FlagCase{"ca", assets::kEdgeCA, false, false, true},
                                           FlagCase{"all", 0x07000000u, true, true, true},
                                           FlagCase{"otherBits", 0x08FFFFFFu, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WireScene, FacesBehindTheNearPlaneDrawNothing) {
  auto scene = straightCamera();
  assets::Mesh mesh = triangleMesh(0x07000000u, 1.0f);
  auto frame = blackFrame();
  drawAnimatedWireScene(*frame, shadeTable(), mesh, *scene, 3.5f, 0xFFFF);
  EXPECT_EQ(testing::litPixels(*frame), 0);
}

// A mesh of two vertices placed directly in camera space, for drawWireEdge.
struct EdgeFixture {
  assets::Mesh mesh;
  Camera camera{};
  EdgeFixture(core::Vector3 a, core::Vector3 b) {
    mesh.vertexCount = 2;
    mesh.cameraVertices = {a, b};
    mesh.projectedVertices = {{7, 7, 7, 0}, {9, 9, 9, 0}};
    core::vectorSet(camera.position, 0, 0, 0);
    core::vectorSet(camera.target, 0, 0, 10);
    camera.fieldOfView = 90;
    camera.roll = 0;
    computeCamera(camera);
    // Projected ends where the vertices are in front of the plane, as projectMesh leaves them.
    for (int i = 0; i < 2; ++i) {
      const core::Vector3& v = mesh.cameraVertices[static_cast<std::size_t>(i)];
      if (v.z > 1) {
        mesh.projectedVertices[static_cast<std::size_t>(i)] = {
            core::floorToInt(v.x * 256.0L * camera.scaleX / v.z),
            core::floorToInt(v.y * 256.0L * camera.scaleY / v.z), core::floorToInt(v.z * 256.0L), 0};
      }
    }
  }
};

struct NearCase {
  const char* name;
  float nearZ;
};

class NearPlaneCut : public ::testing::TestWithParam<NearCase> {};

TEST_P(NearPlaneCut, MovesTheNearEndToDepth101AtFullIntensity) {
  for (bool nearFirst : {true, false}) {
    const core::Vector3 nearEnd{0.2f, 0.1f, GetParam().nearZ, 0};
    const core::Vector3 farEnd{2.0f, 1.0f, 10.0f, 0};
    EdgeFixture f(nearFirst ? nearEnd : farEnd, nearFirst ? farEnd : nearEnd);
    auto frame = blackFrame();
    drawWireEdge(*frame, shadeTable(), f.mesh, f.camera, 0, 1, 0xFFFF);
    const core::ProjectedVertex& cut = f.mesh.projectedVertices[nearFirst ? 0 : 1];
    const core::Extended s = (core::Extended(10.0L) - 1.01L) / (core::Extended(10.0L) - GetParam().nearZ);
    const core::Extended nx = 0.2f, ny = 0.1f;
    EXPECT_EQ(cut.x, core::floorToInt(((nx - 2.0L) * s + 2.0L) * (f.camera.scaleX * 256.0L)));
    EXPECT_EQ(cut.y, core::floorToInt(((ny - 1.0L) * s + 1.0L) * (f.camera.scaleY * 256.0L)));
    EXPECT_EQ(cut.z, 256);
    // The cut end is drawn at full intensity: its dot lights its top-left pixel with the weight
    // of its fractions alone.
    const std::int32_t sx = cut.x * 256 + 320 * 65536, sy = 240 * 65536 - cut.y * 256;
    ASSERT_TRUE(sx >= 0 && sx < 639 * 65536 && sy >= 60 * 65536 && sy < 419 * 65536);
    const int fx = (sx >> 8) & 255, fy = (sy >> 8) & 255;
    EXPECT_GE(byteAt(*frame, sx >> 16, sy >> 16, 0), ((255 - fy) * (255 - fx) / 255)) << nearFirst;
    EXPECT_GT(testing::litPixels(*frame), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, NearPlaneCut,
                         ::testing::Values(NearCase{"behind", 0.5f}, NearCase{"onThePlane", 1.0f},
                                           NearCase{"behindTheEye", -3.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WireEdge, BothEndsBeyondTheFarLimitAreNotDrawn) {
  EdgeFixture far({-5, 0, 768, 0}, {5, 0, 900, 0});
  auto frame = blackFrame();
  drawWireEdge(*frame, shadeTable(), far.mesh, far.camera, 0, 1, 0xFFFF);
  EXPECT_EQ(testing::litPixels(*frame), 0);
  // From 700 to 800 the edge is walked, at intensity 0 at both ends: it lights nothing.
  EdgeFixture fading({-50, 0, 700, 0}, {50, 0, 800, 0});
  drawWireEdge(*frame, shadeTable(), fading.mesh, fading.camera, 0, 1, 0xFFFF);
  EXPECT_EQ(testing::litPixels(*frame), 0);
  // Nearer, it lights pixels; both ends behind the plane draw nothing.
  EdgeFixture nearby({-50, 0, 100, 0}, {50, 0, 200, 0});
  drawWireEdge(*frame, shadeTable(), nearby.mesh, nearby.camera, 0, 1, 0xFFFF);
  EXPECT_GT(testing::litPixels(*frame), 0);
  auto empty = blackFrame();
  EdgeFixture behind({-50, 0, 1, 0}, {50, 0, 0.5f, 0});
  drawWireEdge(*empty, shadeTable(), behind.mesh, behind.camera, 0, 1, 0xFFFF);
  EXPECT_EQ(testing::litPixels(*empty), 0);
}

// The double form of the near-plane cut against the Extended one: where it decides, the same
// offsets; it decides most edges; it leaves NaN, infinities and a far end that is
// not in front to the Extended form. The far ends' x and y are placed on and around whole 1/256
// steps of the scaled result, and their depths on both sides of 1.01.
TEST(WireNearCut, DoubleFormMatchesThePlainForm) {
  std::mt19937 rng(2024);
  auto uniform = [&rng](float low, float high) {
    return low + (high - low) * static_cast<float>(rng() % 1000001u) / 1000000.0f;
  };
  std::unique_ptr<AnimatedCamera> scene = straightCamera();
  for (float fieldOfView : {90.0f, 48.0024033f, 20.0f}) {
    Camera camera = scene->camera;
    camera.fieldOfView = fieldOfView;
    computeCamera(camera);
    const double stepX = 1.0 / (static_cast<double>(camera.scaleX) * 256.0);
    const double stepY = 1.0 / (static_cast<double>(camera.scaleY) * 256.0);
    int decided = 0, total = 0;
    for (int i = 0; i < 20000; ++i) {
      core::Vector3 a{uniform(-500, 500), uniform(-500, 500), uniform(-50, 1), 0};
      core::Vector3 b{uniform(-500, 500), uniform(-500, 500), uniform(1.0001f, 900), 0};
      switch (i % 5) {
        case 1:  // both ends on the same x and y: the offsets are b's, scaled, near whole steps
          a.x = b.x = static_cast<float>(std::round(uniform(-2000, 2000)) * stepX);
          a.y = b.y = static_cast<float>(std::round(uniform(-2000, 2000)) * stepY);
          break;
        case 2:  // far end just in front of, at or just past depth 1.01
          b.z = std::nextafter(1.01f, static_cast<float>(i % 3)) + static_cast<float>(i % 3 == 2) * 1e-6f;
          break;
        case 3:  // near end on the plane, far end barely in front of it
          a.z = 1.0f;
          b.z = std::nextafter(1.0f, 2.0f) + static_cast<float>(i % 7) * 0x1p-23f;
          break;
        case 4:  // huge and tiny coordinates
          a.x = i % 2 ? 3e37f : 1e-40f;
          b.y = i % 3 ? -2e36f : -1e-38f;
          break;
        default:
          break;
      }
      core::ProjectedVertex plain{7, 8, 9, 10}, fast{7, 8, 9, 10};
      wireNearCutReference(plain, a, b, camera);
      ++total;
      if (!wireNearCutDouble(fast, a, b, camera)) {
        EXPECT_EQ(fast.x, 7);  // untouched
        continue;
      }
      ++decided;
      ASSERT_EQ(fast.x, plain.x) << a.x << " " << a.y << " " << a.z << " / " << b.x << " " << b.y << " "
                                 << b.z;
      ASSERT_EQ(fast.y, plain.y) << a.x << " " << a.y << " " << a.z << " / " << b.x << " " << b.y << " "
                                 << b.z;
      ASSERT_EQ(fast.z, 256);
      ASSERT_EQ(fast.spare, 10);
    }
    EXPECT_GT(decided, total / 2) << fieldOfView;
  }
  Camera camera = scene->camera;
  computeCamera(camera);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const core::Vector3 awkward[][2] = {{{1, 2, -inf, 0}, {3, 4, 5, 0}}, {{1, 2, 0, 0}, {3, 4, inf, 0}},
                                      {{nan, 2, 0, 0}, {3, 4, 5, 0}},  {{1, 2, 0, 0}, {3, 4, nan, 0}},
                                      {{1, 2, 5, 0}, {3, 4, 5, 0}},    {{1, 2, 6, 0}, {3, 4, 5, 0}},
                                      {{inf, 2, 0, 0}, {3, 4, 5, 0}}};
  for (const auto& edge : awkward) {
    core::ProjectedVertex fast{7, 8, 9, 10};
    EXPECT_FALSE(wireNearCutDouble(fast, edge[0], edge[1], camera)) << edge[0].z << " " << edge[1].z;
  }
}

// The double form of the fade against the Extended one: depths where maxIntensity - z * 96 is
// whole, a float step either side, the ends of the clamp, huge and odd depths, and a random spread.
TEST(WireFadeIntensity, MatchesThePlainFormAtTheBoundaries) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> depths = {0.0f,
                               -0.0f,
                               1.0f,
                               0.5f,
                               -3.0f,
                               1.5f,
                               2.0f,
                               10.0f,
                               100.0f,
                               682.65625f,
                               767.99994f,
                               768.0f,
                               1e10f,
                               3.4e38f,
                               inf,
                               -inf,
                               std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::denorm_min()};
  for (int k = 0; k <= 65535 + 200; k += 97) depths.push_back(static_cast<float>(k) / 96.0f);
  for (float z : std::vector<float>(depths)) {
    depths.push_back(std::nextafter(z, inf));
    depths.push_back(std::nextafter(z, -inf));
  }
  std::mt19937 rng(56);
  for (int i = 0; i < 100000; ++i) {
    depths.push_back(static_cast<float>(rng() % 80000000u) / 65536.0f);  // 0 .. 1220 in fine steps
  }
  const glow8_t intensities[] = {0xFFFF, 0xBFFF, 0xFF00, 0, 1, 95, 96, -5, INT32_MAX, INT32_MIN};
  for (glow8_t maxIntensity : intensities) {
    for (float z : depths) {
      ASSERT_EQ(wireFadeIntensity(maxIntensity, z), wireFadeIntensityReference(maxIntensity, z))
          << "max " << maxIntensity << ", z " << z;
    }
  }
  EXPECT_EQ(wireFadeIntensity(0xFFFF, 1.5f), 0xFFFF - 144);
  EXPECT_EQ(wireFadeIntensity(0xFFFF, 700.0f), 0);
}

TEST(WireScene, TimesAWholeLoopApartDrawTheSame) {
  auto scene = straightCamera();
  for (int k = 0; k < kTrackPoints; ++k)
    scene->positionTrack.points[k] = {float(k % 7) * 0.3f, float(k % 5) * -0.2f, 0};
  auto first = blackFrame();
  auto second = blackFrame();
  assets::Mesh a = triangleMesh(0x07000000u, 10), b = triangleMesh(0x07000000u, 10);
  drawAnimatedWireScene(*first, shadeTable(), a, *scene, 0.25f, 0xBFFF);
  drawAnimatedWireScene(*second, shadeTable(), b, *scene, 32.25f, 0xBFFF);
  EXPECT_TRUE(testing::sameFrames(*first, *second));
  EXPECT_GT(testing::litPixels(*first), 100);
}

}  // namespace
}  // namespace marovel::engine3d
