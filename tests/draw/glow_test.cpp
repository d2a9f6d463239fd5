// Glow dots, glow lines (colour, mask, depth-tested) and the additive line.
#include "draw/glow.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "draw/draw_fixture.hpp"

namespace marovel::draw {
namespace {

using testing::blackFrame;
using testing::byteAt;
using testing::litPixels;
using testing::litSpares;
using testing::shadeTable;

constexpr fixed16_t px(double v) { return static_cast<fixed16_t>(v * 65536.0); }

struct DotCase {
  const char* name;
  fixed16_t x, y;
  glow8_t intensity;
  std::array<int, 4> expected;  // top-left, top-right, bottom-left, bottom-right
};

class GlowDotValues : public ::testing::TestWithParam<DotCase> {};

TEST_P(GlowDotValues, LightsTheTwoByTwoPixelsWithBilinearWeights) {
  const DotCase& c = GetParam();
  auto frame = blackFrame();
  drawGlowDot(*frame, shadeTable(), c.x, c.y, c.intensity);
  const int cx = c.x >> 16, cy = c.y >> 16;
  const int got[4] = {byteAt(*frame, cx, cy, 0), byteAt(*frame, cx + 1, cy, 0), byteAt(*frame, cx, cy + 1, 0),
                      byteAt(*frame, cx + 1, cy + 1, 0)};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(got[k], c.expected[k]) << "pixel " << k;
  // Blue, green and red alike; the spare byte is never touched.
  EXPECT_EQ(byteAt(*frame, cx + 1, cy + 1, 1), c.expected[3]);
  EXPECT_EQ(byteAt(*frame, cx + 1, cy + 1, 2), c.expected[3]);
  EXPECT_EQ(litSpares(*frame), 0);
  int nonZero = 0;
  for (int v : c.expected) nonZero += v != 0;
  EXPECT_EQ(litPixels(*frame), nonZero);

  auto mask = blackFrame();
  drawAlphaGlowDot(*mask, shadeTable(), c.x, c.y, c.intensity);
  EXPECT_EQ(byteAt(*mask, cx + 1, cy + 1, 3), c.expected[3]);
  EXPECT_EQ(byteAt(*mask, cx, cy, 3), c.expected[0]);
  EXPECT_EQ(litPixels(*mask), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Dots, GlowDotValues,
    ::testing::Values(DotCase{"exact", px(100), px(200), 0xFF00, {255, 0, 0, 0}},
                      DotCase{"half", px(100.5), px(200.5), 0xFF00, {63, 63, 63, 64}},
                      DotCase{"lowByteIgnored", px(100.5), px(200.5), 0xFFFF, {63, 63, 63, 64}},
                      DotCase{"halfBrightness", px(10), px(70), 0x8000, {128, 0, 0, 0}},
                      DotCase{"dark", px(10), px(70), 0x00FF, {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GlowDot, KeepsTheBrighterValue) {
  auto frame = blackFrame();
  frame->pixels[200 * 640 + 100] = 0x00C8C8C8;  // 200 in blue, green, red
  drawGlowDot(*frame, shadeTable(), px(100), px(200), 0x8000);
  EXPECT_EQ(frame->pixels[200 * 640 + 100], 0x00C8C8C8u);
  drawGlowDot(*frame, shadeTable(), px(100), px(200), 0xFF00);
  EXPECT_EQ(frame->pixels[200 * 640 + 100], 0x00FFFFFFu);
}

// Columns of row `row` whose blue byte is 255.
std::vector<int> fullColumns(const core::FrameBuffer& frame, int row) {
  std::vector<int> cols;
  for (int x = 0; x < 640; ++x)
    if (byteAt(frame, x, row, 0) == 255) cols.push_back(x);
  return cols;
}

struct LineCase {
  const char* name;
  double x0, y0, x1, y1;
  int row;                   // the row the dots land on
  std::vector<int> columns;  // columns lit at full brightness
  int litTotal;              // all pixels with any light
};

class GlowLineDots : public ::testing::TestWithParam<LineCase> {};

TEST_P(GlowLineDots, DrawsOneDotPerPixelOfLength) {
  const LineCase& c = GetParam();
  auto frame = blackFrame();
  drawGlowLine(*frame, shadeTable(), px(c.x0), px(c.y0), 0xFF00, px(c.x1), px(c.y1), 0xFF00);
  EXPECT_EQ(fullColumns(*frame, c.row), c.columns);
  EXPECT_EQ(litPixels(*frame), c.litTotal);
}

std::vector<int> span(int a, int b) {
  std::vector<int> v;
  for (int x = a; x <= b; ++x) v.push_back(x);
  return v;
}

INSTANTIATE_TEST_SUITE_P(Lines, GlowLineDots,
                         ::testing::Values(LineCase{"elevenDots", 10, 100, 20, 100, 100, span(10, 20), 11},
                                           LineCase{"reversed", 20, 100, 10, 100, 100, span(10, 20), 11},
                                           LineCase{"underHalfAPixel", 10, 100, 10.4, 100, 100, {}, 0},
                                           LineCase{"leftPartCut", -5, 100, 5, 100, 100, span(0, 5), 6},
                                           LineCase{"bothLeft", -9, 100, -1, 300, 100, {}, 0},
                                           LineCase{"bothRight", 638.5, 100, 700, 300, 100, {}, 0},
                                           LineCase{"bothAbove", 10, 20, 300, 59.9, 100, {}, 0},
                                           LineCase{"bothBelowReject", 10, 418.5, 300, 470, 419, {}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GlowLine, DotsDownToRow420AreDrawnAndTouchTheRowsBelowTheBand) {
  // 417.0 to 419.5: 2.5 pixels round to 2 steps of 1.25; the last dot at 419.5 lights rows 419, 420.
  auto frame = blackFrame();
  drawGlowLine(*frame, shadeTable(), px(100), px(417), 0xFF00, px(100), px(419.5), 0xFF00);
  EXPECT_EQ(byteAt(*frame, 100, 419, 0), 127);
  EXPECT_EQ(byteAt(*frame, 100, 420, 0), 128);
  EXPECT_EQ(byteAt(*frame, 100, 421, 0), 0);
  // A line running on below the band draws its dots up to y = 420.0 and none below.
  auto deep = blackFrame();
  drawGlowLine(*deep, shadeTable(), px(200), px(417), 0xFF00, px(200), px(425), 0xFF00);
  EXPECT_EQ(byteAt(*deep, 200, 420, 0), 255);
  EXPECT_EQ(byteAt(*deep, 200, 421, 0), 0);
  EXPECT_EQ(byteAt(*deep, 200, 422, 0), 0);
  EXPECT_EQ(litPixels(*deep), 4);  // rows 417 to 420
}

TEST(GlowLine, DrawingTwiceEqualsDrawingOnce) {
  auto once = blackFrame();
  auto twice = blackFrame();
  for (auto* f : {once.get(), twice.get()})
    drawGlowLine(*f, shadeTable(), px(12.3), px(77.7), 0x4000, px(500.1), px(333.3), 0xFFFF);
  drawGlowLine(*twice, shadeTable(), px(12.3), px(77.7), 0x4000, px(500.1), px(333.3), 0xFFFF);
  EXPECT_TRUE(testing::sameFrames(*once, *twice));
  EXPECT_GT(litPixels(*once), 480);
}

TEST(GlowLine, IntensityRunsFromStartToEnd) {
  auto frame = blackFrame();
  drawGlowLine(*frame, shadeTable(), px(10), px(100), 0x0000, px(20), px(100), 0xFF00);
  // si = 0xFF00 / 10 = 6528: dot k has intensity 6528 k, row (6528 k) >> 8.
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(byteAt(*frame, 10 + k, 100, 0), (6528 * k) >> 8) << k;
}

// The vector glow lines compute the shade table's entries as (i * j * 0x8081) >> 23 instead of
// reading them; that is every entry's value.
TEST(GlowLine, EveryShadeEntryIsTheMultiplyAndShiftQuotient) {
  for (std::uint32_t i = 0; i < 256; ++i)
    for (std::uint32_t j = 0; j < 256; ++j)
      ASSERT_EQ(shadeTable().at(i, j), (i * j * 0x8081u) >> 23) << i << " " << j;
}

// Lines of every reach (inside, crossing the edges, far off and wrapping) and intensity over a
// frame of random bytes, so the raised and the kept bytes both occur: each fast line against its
// plain form. The depth-tested lines meet a buffer of random depths and of the values at the ends
// of the unsigned range, with line depths from the same values, so equal, nearer and farther
// pixels and the sign bit all occur.
enum class LineKind { kColour, kSpare, kDepth };

struct FastLineCase {
  const char* name;
  LineKind kind;
};

class GlowLineFastForm : public ::testing::TestWithParam<FastLineCase> {};

// Each walker of the fast form: the dot-by-dot one, SSE2, and AVX2 where the processor has it.
constexpr core::SimdForm kWalkers[] = {core::SimdForm::kReference, core::SimdForm::kSse2,
                                       core::SimdForm::kAvx2};

TEST_P(GlowLineFastForm, MatchesThePlainFormByteForByte) {
  for (core::SimdForm walker : kWalkers) {
    SCOPED_TRACE(static_cast<int>(walker));
    auto fast = blackFrame();
    testing::TestRandom random{2024};
    for (std::uint32_t& p : fast->pixels) p = random.next() ^ (random.next() << 16);
    auto plain = std::make_unique<core::FrameBuffer>(*fast);
    const std::uint32_t edgeDepths[] = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 12345u};
    const auto someDepth = [&] {
      const std::uint32_t pick = random.next() % 8;
      return pick < 6 ? edgeDepths[pick] : random.next() ^ (random.next() << 16);
    };
    auto depth = testing::depthBuffer(0);
    for (std::uint32_t& d : depth->depth) d = someDepth();
    // Lines along the edges of where dots may stand (x 0 and 638.0, y 60.0 and 420.0) and one unit
    // beyond them, before the random ones.
    const std::array<fixed16_t, 4> edgeLines[] = {{px(-5), px(420), px(700), px(420)},
                                                  {px(-5), px(420) + 1, px(700), px(420) + 1},
                                                  {px(-5), px(60), px(700), px(60)},
                                                  {px(-5), px(60) - 1, px(700), px(60) - 1},
                                                  {px(638), px(50), px(638), px(430)},
                                                  {px(638) + 1, px(50), px(638) + 1, px(430)},
                                                  {0, px(50), 0, px(430)},
                                                  {-1, px(50), -1, px(430)}};
    const std::int32_t reaches[] = {px(8), px(700), px(1 << 14), INT32_MAX};
    for (int k = 0; k < 4000; ++k) {
      const std::int32_t reach = reaches[k % 4];
      fixed16_t x0 = random.range(-reach / 2, reach / 2) + px(320);
      fixed16_t y0 = random.range(-reach / 2, reach / 2) + px(240);
      fixed16_t x1 = random.range(x0 / 2 - reach / 2, x0 / 2 + reach / 2);
      fixed16_t y1 = random.range(y0 / 2 - reach / 2, y0 / 2 + reach / 2);
      if (k < static_cast<int>(std::size(edgeLines))) {
        x0 = edgeLines[k][0], y0 = edgeLines[k][1], x1 = edgeLines[k][2], y1 = edgeLines[k][3];
      }
      const glow8_t i0 = random.range(0, 0xFFFF), i1 = random.range(0, 0xFFFF);
      const auto z0 = static_cast<std::int32_t>(someDepth());
      const auto z1 = k % 3 == 0 ? z0 : static_cast<std::int32_t>(someDepth());
      switch (GetParam().kind) {
        case LineKind::kColour:
          drawGlowLineWith(walker, *fast, shadeTable(), x0, y0, i0, x1, y1, i1);
          drawGlowLineReference(*plain, shadeTable(), x0, y0, i0, x1, y1, i1);
          break;
        case LineKind::kSpare:
          drawAlphaGlowLineWith(walker, *fast, shadeTable(), x0, y0, i0, x1, y1, i1);
          drawAlphaGlowLineReference(*plain, shadeTable(), x0, y0, i0, x1, y1, i1);
          break;
        case LineKind::kDepth:
          drawDepthGlowLineWith(walker, *fast, *depth, shadeTable(), x0, y0, z0, i0, x1, y1, z1, i1);
          drawDepthGlowLineReference(*plain, *depth, shadeTable(), x0, y0, z0, i0, x1, y1, z1, i1);
          break;
      }
    }
    EXPECT_TRUE(testing::sameFrames(*fast, *plain));
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, GlowLineFastForm,
                         ::testing::Values(FastLineCase{"colour", LineKind::kColour},
                                           FastLineCase{"spare", LineKind::kSpare},
                                           FastLineCase{"depth", LineKind::kDepth}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AlphaGlowLine, WritesOnlyTheSpareBytes) {
  auto frame = blackFrame();
  drawAlphaGlowLine(*frame, shadeTable(), px(10), px(100), 0xFF00, px(20), px(100), 0xFF00);
  EXPECT_EQ(litPixels(*frame), 0);
  EXPECT_EQ(litSpares(*frame), 11);
  EXPECT_EQ(byteAt(*frame, 15, 100, 3), 255);
}

struct DepthCase {
  const char* name;
  std::int32_t z;
  int expectedDots;
};

class DepthGlowLine : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DepthGlowLine, DrawsOnlyWhereTheBufferIsFarther) {
  auto frame = blackFrame();
  auto depth = testing::depthBuffer(16777215);
  drawDepthGlowLine(*frame, *depth, shadeTable(), px(10), px(100), GetParam().z, 0xFFFF, px(20), px(100),
                    GetParam().z, 0xFFFF);
  EXPECT_EQ(litSpares(*frame), GetParam().expectedDots);
  EXPECT_EQ(litPixels(*frame), 0);
  EXPECT_EQ(depth->depth[100 * 640 + 15], 16777215u);  // read, never written
}

INSTANTIATE_TEST_SUITE_P(Depths, DepthGlowLine,
                         ::testing::Values(DepthCase{"nearer", 16777214, 11}, DepthCase{"equal", 16777215, 0},
                                           DepthCase{"farther", 16777216, 0}, DepthCase{"zero", 0, 11}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DepthGlowLine, TestsThePixelNearestTheDot) {
  // Dots at x = 10.5 .. 20.5 round to pixels 11 .. 21; block pixel 16 and only dot 15.5 is lost.
  auto frame = blackFrame();
  auto depth = testing::depthBuffer(16777215);
  depth->depth[100 * 640 + 16] = 5;
  drawDepthGlowLine(*frame, *depth, shadeTable(), px(10.5), px(100), 100, 0xFF00, px(20.5), px(100), 100,
                    0xFF00);
  // Dot 15.5 would give pixel 16 its 128; with that dot lost, pixel 16 keeps dot 16.5's 127.
  EXPECT_EQ(byteAt(*frame, 16, 100, 3), 127);
  EXPECT_EQ(byteAt(*frame, 15, 100, 3), 128);  // from dot 14.5
  auto open = blackFrame();
  auto clear = testing::depthBuffer(16777215);
  drawDepthGlowLine(*open, *clear, shadeTable(), px(10.5), px(100), 100, 0xFF00, px(20.5), px(100), 100,
                    0xFF00);
  EXPECT_EQ(byteAt(*open, 16, 100, 3), 128);
}

TEST(AdditiveLine, AddsToWholePixelsAndSaturates) {
  auto frame = blackFrame();
  core::ClipRect clip = core::kViewportClip;
  drawAdditiveLine(*frame, clip, 0, 100, 10, 3, 100, 10);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(frame->pixels[100 * 640 + x], 0x000A0A0Au) << x;
  EXPECT_EQ(litPixels(*frame), 4);
  drawAdditiveLine(*frame, clip, 0, 100, 10, 3, 100, 10);
  EXPECT_EQ(frame->pixels[100 * 640 + 2], 0x00141414u);
  for (int k = 0; k < 30; ++k) drawAdditiveLine(*frame, clip, 0, 100, 10, 3, 100, 10);
  EXPECT_EQ(frame->pixels[100 * 640 + 2], 0x00FFFFFFu);
  EXPECT_EQ(litSpares(*frame), 0);
}

TEST(AdditiveLine, PixelTestFollowsLineClip) {
  auto frame = blackFrame();
  core::ClipRect clip = core::kViewportClip;
  clip.xMin = 10;
  drawAdditiveLine(*frame, clip, 0, 100, 50, 20, 100, 50);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(frame->pixels[100 * 640 + x], 0u) << x;
  for (int x = 10; x <= 20; ++x) EXPECT_EQ(frame->pixels[100 * 640 + x], 0x00323232u) << x;
  // The trivial reject uses the fixed bounds: a line wholly below row 418 is not drawn even when
  // LineClip would let it through.
  auto below = blackFrame();
  core::ClipRect wide{0, 639, 0, 479};
  drawAdditiveLine(*below, wide, 10, 419, 50, 20, 450, 50);
  EXPECT_EQ(litPixels(*below), 0);
}

TEST(AdditiveLine, FarOffScreenEndsStayInsideTheClip) {
  auto frame = blackFrame();
  core::ClipRect clip{10, 380, 70, 300};
  drawAdditiveLine(*frame, clip, -40000, -30000, 64, 45000, 35000, 64);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (frame->pixels[y * 640 + x] != 0) {
        EXPECT_TRUE(x >= 10 && x <= 380 && y >= 70 && y <= 300) << x << "," << y;
      }
}

}  // namespace
}  // namespace marovel::draw
