// Bezier curves, camera tracks and key rings.
#include "engine3d/curves.hpp"

#include <gtest/gtest.h>

namespace marovel::engine3d {
namespace {

struct BezierCase {
  float t, p0, d0, d1, p3, expected;
};

class CubicBezierCase : public ::testing::TestWithParam<BezierCase> {};

// Exact equality: at t = 0 and t = 1 the end values must come back unchanged whatever d0 and d1
// hold, which is why those two are set to far-off values such as 100 and -3.
TEST_P(CubicBezierCase, KnownValues) {
  const BezierCase c = GetParam();
  EXPECT_EQ(cubicBezier(c.t, c.p0, c.d0, c.d1, c.p3), c.expected);
}

// The last two cases, with ends 0 and 3 and d0 = d1 = 1, give 3t (0.25 to 0.75, 0.5 to 1.5); the
// track test below leans on this straight-line case.
INSTANTIATE_TEST_SUITE_P(Identities, CubicBezierCase,
                         ::testing::Values(BezierCase{0, 7.25f, 100, -3, 9, 7.25f},
                                           BezierCase{1, 7.25f, 100, -3, 9, 9.0f},
                                           BezierCase{0, -0.1f, 0.3f, 0.7f, 11.1f, -0.1f},
                                           BezierCase{1, -0.1f, 0.3f, 0.7f, 11.1f, 11.1f},
                                           BezierCase{0.5f, 0, 1, 1, 3, 1.5f},
                                           BezierCase{0.25f, 0, 1, 1, 3, 0.75f}));

// A track whose point n is (n, 1000 + n, 2000 + n), so every lookup shows which points it used.
CameraTrack numberedTrack() {
  CameraTrack track{};
  for (int n = 0; n < kTrackPoints; ++n)
    track.points[n] = TrackPoint{static_cast<float>(n), 1000.0f + n, 2000.0f + n};
  return track;
}

TEST(CameraTrack, WholeTimeGivesTheSegmentStartWithAxesExchanged) {
  const CameraTrack track = numberedTrack();
  core::Vector3 r{0, 0, 0, 5};
  // Time 2.0 lands on point 6, so each whole unit of time advances three points.
  evaluateCameraTrack(track, 2.0f, r);
  EXPECT_EQ(r.x, 6.0f);
  EXPECT_EQ(r.y, 2006.0f);  // the track's third coordinate
  EXPECT_EQ(r.z, 1006.0f);  // the track's second coordinate
  // The fourth component keeps the 5 it had before the call.
  EXPECT_EQ(r.w, 5.0f);
}

TEST(CameraTrack, StoredOneTwoThreeReadsOneThreeTwo) {
  CameraTrack track{};
  for (auto& p : track.points) p = TrackPoint{1, 2, 3};
  // All points equal, so every time, including ones near the end of the period, must give the same
  // point.
  for (float time : {0.0f, 2.0f, 5.5f, 17.3f, 31.9f}) {
    core::Vector3 r{};
    evaluateCameraTrack(track, time, r);
    EXPECT_FLOAT_EQ(r.x, 1.0f) << time;
    EXPECT_FLOAT_EQ(r.y, 3.0f) << time;
    EXPECT_FLOAT_EQ(r.z, 2.0f) << time;
  }
}

TEST(CameraTrack, RepeatsEvery32UnitsAndUsesTheLastSegment) {
  const CameraTrack track = numberedTrack();
  core::Vector3 a{}, b{};
  // 32.25 and 0.25 must agree, showing the time is taken modulo 32 (32 segments of three points).
  evaluateCameraTrack(track, 32.25f, a);
  evaluateCameraTrack(track, 0.25f, b);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
  // 31.9 lies on segment 31 (points 93 to 96); with evenly spaced points it is 93 + 3 * 0.9.
  core::Vector3 c{};
  evaluateCameraTrack(track, 31.9f, c);
  // f is 0.9 here, the fraction into segment 31.
  const float f = 31.9f - 31.0f;
  EXPECT_EQ(c.x, cubicBezier(f, 93, 1, 1, 96));
  EXPECT_NEAR(c.x, 93.0f + 3.0f * 0.9f, 1e-3f);
  EXPECT_NEAR(c.z, 1093.0f + 3.0f * 0.9f, 1e-3f);
}

TEST(KeyRing, ArcsStartAtTheirKeys) {
  KeyRing ring{};
  for (int k = 0; k < 8; ++k) ring.keys[k] = core::Vector3{static_cast<float>(k), 10.0f * k, -3.0f * k, 0};
  core::Vector3 points[128];
  for (auto& p : points) p = core::Vector3{0, 0, 0, 99};
  // Eight keys at 16 samples per arc fill all 128 points; arc k starts at index 16k.
  sampleKeyRing(ring, 16, points);
  EXPECT_EQ(points[0].x, 0.0f);
  EXPECT_EQ(points[16].x, 1.0f);
  EXPECT_EQ(points[16].y, 10.0f);
  EXPECT_EQ(points[16].z, -3.0f);
  // Point 17: arc 1 at t = 1/16 with K[1], K[2], K[4], K[3] as the four arguments.
  EXPECT_EQ(points[17].x, cubicBezier(1.0f / 16, 1, 2, 4, 3));
  EXPECT_EQ(points[17].y, cubicBezier(1.0f / 16, 10, 20, 40, 30));
  EXPECT_EQ(points[127].x, cubicBezier(15.0f / 16, 7, 0, 2, 1));  // arc 7 wraps to K[0..2]
  // Sampling writes x, y and z only, so the 99 placed in w survives.
  EXPECT_EQ(points[5].w, 99.0f);
  core::Vector3 sprites[64];
  // At 8 samples per arc the same ring fills 64 points, and arc 1 starts at index 8.
  sampleKeyRing(ring, 8, sprites);
  EXPECT_EQ(sprites[8].x, 1.0f);
  EXPECT_EQ(sprites[9].x, cubicBezier(1.0f / 8, 1, 2, 4, 3));
}

}  // namespace
}  // namespace marovel::engine3d
