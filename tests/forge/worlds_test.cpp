// The forged camera flights: key files of 2424 bytes whose tracks are C1-smooth closed loops, a
// camera that always has a direction and never touches the world, and enough of the world on
// screen at every sampled key time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "assets/mesh.hpp"
#include "core/math.hpp"
#include "engine3d/animated_scene.hpp"
#include "engine3d/camera.hpp"
#include "engine3d/curves.hpp"
#include "forge_fixture.hpp"

namespace marovel::forge {
namespace {

struct Flight {
  const char* mesh;
  const char* key;
  std::int32_t maxIntensity;  // the scene's peak line intensity (sets where lines fade out)
  float roll;                 // a camera roll the scene may have
};

const Flight kFlights[] = {
    {"tarem2.s3d", "tarem2.key", 0xBFFF, 0.0f},
    {"virtua.s3d", "virtua.key", 0xFFFF, 0.0f},
    {"virtua.s3d", "virtua.key", 0xFFFF, 45.0f},
};

class CameraFlight : public ::testing::TestWithParam<Flight> {
 protected:
  void SetUp() override {
    core::installMathOperations();
    engine3d::loadAnimatedScene(testing::builtArchive(), mesh_, scene_, GetParam().mesh, GetParam().key);
    ASSERT_GT(mesh_.vertexCount, 0);
  }
  assets::Mesh mesh_;
  engine3d::AnimatedCamera scene_{};
};

float coordinate(const engine3d::TrackPoint& p, int axis) {
  return axis == 0 ? p.first : axis == 1 ? p.second : p.third;
}

TEST_P(CameraFlight, KeyFileIsTwoTracksOfC1SmoothClosedLoops) {
  const std::vector<std::uint8_t> key = testing::builtMember(GetParam().key);
  ASSERT_EQ(key.size(), 2424u);
  for (const engine3d::CameraTrack* track : {&scene_.positionTrack, &scene_.targetTrack}) {
    const auto& p = track->points;
    for (int axis = 0; axis < 3; ++axis) {
      // The loop closes exactly on the first point.
      EXPECT_EQ(coordinate(p[96], axis), coordinate(p[0], axis));
      for (int k = 0; k < 32; ++k) {
        // Each inner control point mirrors the previous one about the shared point (k = 0 pairs
        // the first segment's start with the last segment's end).
        const int shared = 3 * k;
        const float before = k == 0 ? coordinate(p[95], axis) : coordinate(p[shared - 1], axis);
        const float after = coordinate(p[shared + 1], axis);
        const float at = coordinate(p[shared], axis);
        EXPECT_NEAR(after - at, at - before, 1e-3f * (1 + std::fabs(at)))
            << "segment " << k << " axis " << axis;
      }
    }
  }
}

// At every key time sampled 16 times per segment the target differs from the position, and at 64
// samples per segment the camera stays more than a unit from every vertex.
TEST_P(CameraFlight, CameraHasADirectionAndNeverTouchesAVertex) {
  float nearest = 1e30f;
  for (int i = 0; i < 32 * 64; ++i) {
    core::Vector3 position{}, target{};
    engine3d::evaluateCameraTrack(scene_.positionTrack, i / 64.0f, position);
    engine3d::evaluateCameraTrack(scene_.targetTrack, i / 64.0f, target);
    const float dx = target.x - position.x, dy = target.y - position.y, dz = target.z - position.z;
    ASSERT_GT(dx * dx + dy * dy + dz * dz, 1.0f) << "key time " << i / 64.0f;
    for (const auto& v : mesh_.vertices) {
      const float ex = v.x - position.x, ey = v.y - position.y, ez = v.z - position.z;
      nearest = std::min(nearest, ex * ex + ey * ey + ez * ez);
    }
  }
  EXPECT_GT(std::sqrt(nearest), 1.0f);
}

// An edge counts as on screen when one of its ends lies in front of the near plane, nearer than
// the depth where the scene's lines fade to nothing, and projects inside the picture band.
TEST_P(CameraFlight, AtLeastFiftyEdgesOnScreenAtEveryKeyTime) {
  const Flight& flight = GetParam();
  const float fadeDepth = float(flight.maxIntensity) / 96.0f;
  int fewest = 1 << 30;
  float fewestTime = 0;
  for (int i = 0; i < 32 * 16; ++i) {
    const float time = i / 16.0f;
    engine3d::evaluateCameraTrack(scene_.positionTrack, time, scene_.camera.position);
    engine3d::evaluateCameraTrack(scene_.targetTrack, time, scene_.camera.target);
    scene_.camera.roll = flight.roll;
    engine3d::computeCamera(scene_.camera);
    engine3d::projectMesh(mesh_, scene_.camera);
    auto visible = [&](std::int32_t v) {
      const auto& c = mesh_.cameraVertices[v];
      if (!(c.z > 1.0f && c.z < fadeDepth)) return false;
      const auto& p = mesh_.projectedVertices[v];
      const double x = 320 + p.x / 256.0, y = 240 - p.y / 256.0;
      return x >= 0 && x < 640 && y >= 60 && y < 420;
    };
    std::set<std::pair<std::int32_t, std::int32_t>> edges;
    for (const assets::MeshFace& f : mesh_.faces) {
      const std::int32_t idx[3] = {f.a, f.b, f.c};
      for (int e = 0; e < 3; ++e) {
        if (!(f.flags & (assets::kEdgeAB << e))) continue;
        const std::int32_t a = idx[e], b = idx[(e + 1) % 3];
        if (visible(a) || visible(b)) edges.insert({std::min(a, b), std::max(a, b)});
      }
    }
    if (int(edges.size()) < fewest) {
      fewest = int(edges.size());
      fewestTime = time;
    }
  }
  EXPECT_GE(fewest, 50) << "at key time " << fewestTime;
  std::printf("%s: at least %d edges on screen (key time %.4g)\n", flight.mesh, fewest, fewestTime);
}

INSTANTIATE_TEST_SUITE_P(Forge, CameraFlight, ::testing::ValuesIn(kFlights), [](const auto& info) {
  return std::string(info.param.mesh[0] == 't' ? "GearField" : "FlywheelShaft") +
         (info.param.roll != 0 ? "Rolled" : "");
});

// No flagged edge of a world is the inner diagonal of a polygon: every face keeps at least one
// of its three edges unflagged unless the polygon it came from is a triangle, and the worlds are
// built from quads and larger outlines only.
TEST(Worlds, FlagEveryFaceWithAtMostTwoOutlineEdges) {
  for (const char* name : {"tarem2.s3d", "virtua.s3d"}) {
    assets::Mesh mesh;
    ASSERT_TRUE(assets::loadMesh(testing::builtArchive(), mesh, name));
    for (const assets::MeshFace& f : mesh.faces) {
      const std::uint32_t drawn = (f.flags >> 24) & 7u;
      EXPECT_NE(drawn, 7u) << name;
      EXPECT_NE(drawn, 0u) << name;
    }
  }
}


// The part of the "virtua" flight that the closing flight scene shows (key times 1.05 to 13.34)
// first sees the first flywheel (the vertices within 10 units of the plane z = 0, inside radius
// 101) from outside, nearly all of it in the picture, and then goes through it: where the camera
// crosses that plane it is between the hub and the rim.
TEST(FlywheelFlight, SeesTheFirstWheelWholeThenFliesThroughItsWindow) {
  core::installMathOperations();
  assets::Mesh mesh;
  engine3d::AnimatedCamera scene{};
  engine3d::loadAnimatedScene(testing::builtArchive(), mesh, scene, "virtua.s3d", "virtua.key");
  std::vector<std::int32_t> wheel;
  for (std::int32_t i = 0; i < mesh.vertexCount; ++i) {
    const auto& v = mesh.vertices[i];
    if (std::fabs(v.z) <= 10.5f && v.x * v.x + v.y * v.y <= 101.0f * 101.0f) wheel.push_back(i);
  }
  ASSERT_GT(wheel.size(), 100u);

  struct Outside {
    float time;
    double leastShare;  // of the wheel's vertices in front of the camera and inside the picture
  };
  for (const Outside& o : {Outside{1.5f, 0.95}, Outside{2.0f, 0.85}}) {
    engine3d::evaluateCameraTrack(scene.positionTrack, o.time, scene.camera.position);
    engine3d::evaluateCameraTrack(scene.targetTrack, o.time, scene.camera.target);
    scene.camera.roll = 0.0f;
    engine3d::computeCamera(scene.camera);
    engine3d::projectMesh(mesh, scene.camera);
    int inside = 0;
    for (std::int32_t i : wheel) {
      const auto& c = mesh.cameraVertices[i];
      const auto& p = mesh.projectedVertices[i];
      const double x = 320 + p.x / 256.0, y = 240 - p.y / 256.0;
      inside += c.z > 1.0f && x >= 0 && x < 640 && y >= 60 && y < 420;
    }
    EXPECT_GE(double(inside) / double(wheel.size()), o.leastShare) << "key time " << o.time;
  }

  // The crossing of z = 0, found by bisection between keys 3.5 and 6.
  core::Vector3 at{};
  float lo = 3.5f, hi = 6.0f;
  for (int i = 0; i < 40; ++i) {
    const float mid = 0.5f * (lo + hi);
    engine3d::evaluateCameraTrack(scene.positionTrack, mid, at);
    (at.z < 0 ? lo : hi) = mid;
  }
  engine3d::evaluateCameraTrack(scene.positionTrack, lo, at);
  EXPECT_GT(lo, 4.0f);
  EXPECT_LT(lo, 5.5f);
  const float radius = std::sqrt(at.x * at.x + at.y * at.y);
  EXPECT_GT(radius, 30.0f);  // clear of the hub (22)
  EXPECT_LT(radius, 66.0f);  // clear of the rim (74)
}

}  // namespace
}  // namespace marovel::forge
