// The drawing kit the picture families share: a gear stamped across the seam of a wrapping strip
// shows on both sides of it, a wrapping noise field repeats one width on, and centred text keeps
// equal margins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "gears.hpp"
#include "noise.hpp"
#include "raster.hpp"
#include "text.hpp"

namespace marovel::forge {
namespace {

struct StampCase {
  const char* name;
  float cx;  // the gear's centre column on a strip 64 wide
};

class WrappedGearStamp : public ::testing::TestWithParam<StampCase> {};

// Stamped with wrapping columns, a gear near an edge of the strip equals the gear and its copy one
// strip width away, each stamped with its columns clipped.
TEST_P(WrappedGearStamp, EqualsTheGearAndItsCopyOneWidthAwayClipped) {
  constexpr int kWidth = 64, kHeight = 32;
  Gear gear;
  gear.cx = GetParam().cx;
  gear.cy = 16;
  gear.tipRadius = 11;
  gear.rootRadius = 8.5f;
  gear.teeth = 9;
  gear.boreRadius = 3;
  const int x0 = int(gear.cx) - 13, x1 = int(gear.cx) + 13;

  Plane wrapped(kWidth, kHeight);
  stampGearMax(wrapped, gear, x0, 2, x1, 29, 0.8f, true);

  Plane clipped(kWidth, kHeight);
  for (int copy = -1; copy <= 1; ++copy) {
    Gear g = gear;
    g.cx += float(copy * kWidth);
    stampGearMax(clipped, g, x0 + copy * kWidth, 2, x1 + copy * kWidth, 29, 0.8f, false);
  }
  int lit = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      EXPECT_EQ(wrapped.at(x, y), clipped.at(x, y)) << x << ", " << y;
      lit += wrapped.at(x, y) > 0;
    }
  EXPECT_GT(lit, 200);  // the gear's body, not an empty plane
}

INSTANTIATE_TEST_SUITE_P(Kit, WrappedGearStamp,
                         ::testing::Values(StampCase{"across_the_left_edge", 3.5f},
                                           StampCase{"across_the_right_edge", 60.0f},
                                           StampCase{"inside_the_strip", 32.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FieldCase {
  const char* name;
  NoiseField field;
};

class WrappingNoiseField : public ::testing::TestWithParam<FieldCase> {};

// A field that wraps at a width repeats exactly one width on: the strips built from it tile.
TEST_P(WrappingNoiseField, RepeatsOneWidthOn) {
  const NoiseField& field = GetParam().field;
  const Plane plane = noisePlane(field.wrapWidth, 24, field);
  for (int y = 0; y < plane.height; ++y)
    for (int x = 0; x < plane.width; x += 7) {
      EXPECT_FLOAT_EQ(field.at(x + field.wrapWidth, y), plane.at(x, y)) << x << ", " << y;
      EXPECT_FLOAT_EQ(field.at(x - field.wrapWidth, y), plane.at(x, y)) << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kit, WrappingNoiseField,
    ::testing::Values(
        FieldCase{"coarse", {.scale = 64, .octaves = 4, .seed = 11u, .wrapWidth = 256}},
        FieldCase{"fine_and_offset",
                  {.scale = 16, .octaves = 3, .seed = 29u, .wrapWidth = 128, .base = 0.06f, .amount = 0.10f}},
        FieldCase{"stretched_rows",
                  {.scale = 32, .octaves = 2, .seed = 51u, .wrapWidth = 96, .stretchY = 2.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CentredCase {
  const char* text;
  int width, size;
};

class CentredText : public ::testing::TestWithParam<CentredCase> {};

// The inked columns of centred text leave margins that differ by no more than the glyphs' own
// side bearings (a couple of pixels).
TEST_P(CentredText, LeavesEqualMarginsEachSide) {
  const CentredCase& c = GetParam();
  Font font(kBoldFace);
  Plane plane(c.width, c.size * 2);
  font.drawCentred(plane, c.text, c.size * 3 / 2, c.size);
  int left = plane.width, right = -1;
  for (int y = 0; y < plane.height; ++y)
    for (int x = 0; x < plane.width; ++x)
      if (plane.at(x, y) > 0) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(right, left) << "nothing drawn";
  EXPECT_LE(std::abs(left - (plane.width - 1 - right)), 3) << left << " .. " << right;
}

INSTANTIATE_TEST_SUITE_P(Kit, CentredText,
                         ::testing::Values(CentredCase{"marovel:54", 640, 76},
                                           CentredCase{"cold!gearwheelz", 640, 34},
                                           CentredCase{"HOW", 101, 20}));

}  // namespace
}  // namespace marovel::forge
