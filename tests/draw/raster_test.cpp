// The flat triangle and the depth-tested quad: rows, spans, clipping and depths.
#include "draw/raster.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "draw/draw_fixture.hpp"

namespace marovel::draw {
namespace {

using testing::blackFrame;

// Only the blue, green and red bytes are set. rowSpan compares with the spare byte masked off.
constexpr std::uint32_t kColour = 0x00123456;

// fillTriangle takes whole-pixel coordinates as they are, whereas fx scales pixels into 16.16 for
// fillDepthQuad, together with a depth.
ScreenVertex pt(std::int32_t x, std::int32_t y) { return {x, y, 0, 0}; }
ScreenVertex fx(std::int32_t x, std::int32_t y, std::int32_t z) { return {x * 65536, y * 65536, z, 0}; }

// The first and last column of row y holding colour, or (-1, -1).
std::pair<int, int> rowSpan(const core::FrameBuffer& frame, int y, std::uint32_t colour = kColour) {
  int first = -1, last = -1;
  for (int x = 0; x < 640; ++x)
    if ((frame.pixels[y * 640 + x] & 0x00FFFFFFu) == colour) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

struct RowCase {
  int row, first, last;
};

struct TriangleCase {
  const char* name;
  ScreenVertex a, b, c;
  std::vector<RowCase> rows;
  int filledRows;
};

class TriangleRows : public ::testing::TestWithParam<TriangleCase> {};

// In the right-angle case, row 100 spans 10 to 20, row 105 spans 10 to 15 and row 109 spans 10 to
// 11. Row 110, the bottom vertex's row, is empty, so 10 rows are filled.
TEST_P(TriangleRows, FillsFromTopRowToBeforeTheBottomRow) {
  const TriangleCase& c = GetParam();
  auto frame = blackFrame();
  auto edges = std::make_unique<EdgeTable>();
  fillTriangle(*frame, *edges, c.a, c.b, c.c, kColour);
  for (const RowCase& r : c.rows) EXPECT_EQ(rowSpan(*frame, r.row), std::make_pair(r.first, r.last)) << r.row;
  int filled = 0;
  for (int y = 0; y < 480; ++y) filled += rowSpan(*frame, y).first >= 0;
  EXPECT_EQ(filled, c.filledRows);
  // Rows 59 and 420 lie just outside the band of rows 60 to 419 that the cases show being drawn;
  // no triangle may touch them.
  for (int x = 0; x < 640; ++x) {
    EXPECT_EQ(frame->pixels[59 * 640 + x], 0u);
    EXPECT_EQ(frame->pixels[420 * 640 + x], 0u);
  }
}

// cutAtTheBand fills rows 60 to 419 (360 rows), with row 419 clipped to columns 0 to 639. A
// triangle whose corners all share one row fills nothing.
INSTANTIATE_TEST_SUITE_P(
    Triangles, TriangleRows,
    ::testing::Values(
        TriangleCase{"rightAngle",
                     pt(10, 100),
                     pt(20, 100),
                     pt(10, 110),
                     {{100, 10, 20}, {105, 10, 15}, {109, 10, 11}, {110, -1, -1}, {99, -1, -1}},
                     10},
        TriangleCase{"anyWinding", pt(10, 110), pt(20, 100), pt(10, 100), {{100, 10, 20}, {109, 10, 11}}, 10},
        TriangleCase{"oneRow", pt(10, 100), pt(50, 100), pt(90, 100), {{100, -1, -1}}, 0},
        TriangleCase{"cutAtTheBand",
                     pt(320, 0),
                     pt(-100, 479),
                     pt(800, 479),
                     {{60, 268, 380}, {419, 0, 639}, {420, -1, -1}},
                     360},
        TriangleCase{"aboveTheBand", pt(10, 0), pt(100, 20), pt(50, 59), {}, 0},
        TriangleCase{"farOffScreen",
                     pt(320, -1000000000),
                     pt(-1000000000, 1000000000),
                     pt(1000000000, 1000000000),
                     {{60, 0, 639}, {419, 0, 639}},
                     360}),
    [](const auto& info) { return std::string(info.param.name); });

// The fill replaces blue, green and red only: the spare byte 0xAB survives inside the span at
// column 15, and column 21 lies just past the span.
TEST(FillTriangle, KeepsTheSpareBytes) {
  auto frame = blackFrame();
  for (auto& p : frame->pixels) p = 0xAB000000u;
  auto edges = std::make_unique<EdgeTable>();
  fillTriangle(*frame, *edges, pt(10, 100), pt(20, 100), pt(10, 110), kColour);
  EXPECT_EQ(frame->pixels[100 * 640 + 15], 0xAB000000u | kColour);
  EXPECT_EQ(frame->pixels[100 * 640 + 21], 0xAB000000u);
}

struct TriangleSpread {
  const char* name;
  std::int32_t xLo, xHi, yLo, yHi;  // corner ranges
  int triangles;
};

class TriangleWalks : public ::testing::TestWithParam<TriangleSpread> {};

// Each span store kind is run in turn against the same reference.
constexpr core::SimdForm kAllStores[] = {core::SimdForm::kSse2, core::SimdForm::kAvx512};

// Random triangles over a frame of random bytes (spare bytes included): the direct walk, with
// either kind of span stores, and the table walk leave the same frame, byte for byte.
TEST_P(TriangleWalks, DirectWalkMatchesTheTableWalkByteForByte) {
  const TriangleSpread& c = GetParam();
  for (core::SimdForm stores : kAllStores) {
    auto direct = blackFrame();
    // The seed comes from the case's values, so every spread draws its own fixed sequence of
    // triangles.
    testing::TestRandom random{static_cast<std::uint64_t>(c.xHi) * 31 + c.triangles};
    // Random bytes in every pixel, spare bytes included, make any stray or missing write show up
    // in the comparison.
    for (std::uint32_t& p : direct->pixels) p = random.next() * 2654435761u;
    auto plain = std::make_unique<core::FrameBuffer>(*direct);
    // One edge table is shared by both walks, so each walk starts from whatever table the previous
    // call left.
    auto edges = std::make_unique<EdgeTable>();
    auto corner = [&] { return pt(random.range(c.xLo, c.xHi), random.range(c.yLo, c.yHi)); };
    for (int n = 0; n < c.triangles; ++n) {
      const ScreenVertex a = corner(), b = corner(), d = corner();
      const std::uint32_t colour = random.next();
      fillTriangleWith(stores, *direct, *edges, a, b, d, colour);
      fillTriangleReference(*plain, *edges, a, b, d, colour);
      // Comparing every 64 triangles stops near the first triangle that differs, rather than only
      // at the end.
      if (n % 64 == 63) {
        ASSERT_TRUE(testing::sameFrames(*direct, *plain)) << n;
      }
    }
    EXPECT_TRUE(testing::sameFrames(*direct, *plain)) << static_cast<int>(stores);
  }
}

INSTANTIATE_TEST_SUITE_P(Spreads, TriangleWalks,
                         ::testing::Values(TriangleSpread{"small", -20, 660, 40, 440, 4000},
                                           TriangleSpread{"tiny", 300, 310, 200, 206, 4000},
                                           TriangleSpread{"offScreen", -3000, 3000, -3000, 3000, 600},
                                           TriangleSpread{"farOff", -(1 << 29) - 5, (1 << 29) + 5,
                                                          -(1 << 29) - 5, (1 << 29) + 5, 200},
                                           TriangleSpread{"wrapping", INT32_MIN, INT32_MAX, INT32_MIN,
                                                          INT32_MAX, 200},
                                           TriangleSpread{"tallThin", 318, 322, -100000, 100000, 400}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SpanEdge {
  const char* name;
  std::int32_t x;  // the fixed end of every span
  std::int32_t y;  // the triangles' top row
};

class TriangleSpanEnds : public ::testing::TestWithParam<SpanEdge> {};

// Rows of every width from 1 to 40 pixels ending at or beyond a border or inside the row, on the
// band's first and last rows: each row one right triangle's span, in both windings, so each
// partial store, its mask and the stores past the last column are met. Random bytes around them
// show any pixel or spare byte written outside the span.
TEST_P(TriangleSpanEnds, EveryWidthMatchesTheTableWalk) {
  const SpanEdge& c = GetParam();
  for (core::SimdForm stores : kAllStores) {
    auto direct = blackFrame();
    testing::TestRandom random{static_cast<std::uint64_t>(c.x + 1000) * 7 + static_cast<std::uint64_t>(c.y)};
    for (std::uint32_t& p : direct->pixels) p = random.next() * 2654435761u;
    auto plain = std::make_unique<core::FrameBuffer>(*direct);
    auto edges = std::make_unique<EdgeTable>();
    for (std::int32_t width = 1; width <= 40; ++width) {
      // A triangle from (x, y) to (x -/+ 2 * width, y + 2): its first row spans width + 1 pixels.
      for (std::int32_t side : {-1, 1}) {
        // Corner b lies 2 * width to the left or right of the fixed column x, two rows down. With
        // side negative, the span ends at x from the left; with side positive, it starts there.
        const ScreenVertex a = pt(c.x, c.y), b = pt(c.x + side * 2 * width, c.y + 2), d = pt(c.x, c.y + 2);
        const std::uint32_t colour = random.next();
        fillTriangleWith(stores, *direct, *edges, a, b, d, colour);
        fillTriangleReference(*plain, *edges, a, b, d, colour);
        // The same triangle with its last two corners swapped, and a different colour, so the
        // second winding's pixels are told apart from the first's.
        fillTriangleWith(stores, *direct, *edges, a, d, b, colour ^ 0x5A5A5Au);
        fillTriangleReference(*plain, *edges, a, d, b, colour ^ 0x5A5A5Au);
      }
      ASSERT_TRUE(testing::sameFrames(*direct, *plain)) << width << " " << static_cast<int>(stores);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Borders, TriangleSpanEnds,
                         ::testing::Values(SpanEdge{"leftBorder", 0, 60}, SpanEdge{"pastLeft", -3, 200},
                                           SpanEdge{"rightBorder", 639, 100}, SpanEdge{"pastRight", 645, 150},
                                           SpanEdge{"lastRow", 633, 418}, SpanEdge{"firstRow", 5, 59},
                                           SpanEdge{"inside", 320, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FillTriangle, DirectWalkMatchesAtTheWrappingBorder) {
  // Corners on both sides of the 2^29 limit, and the out-of-range rounding value INT32_MIN.
  const std::int32_t values[] = {INT32_MIN, -(1 << 29), -(1 << 29) + 1, -1,      0,        100, 419, 420,
                                 639,       640,        (1 << 29) - 1,  1 << 29, INT32_MAX};
  for (core::SimdForm stores : kAllStores) {
    auto direct = blackFrame();
    auto plain = blackFrame();
    auto edges = std::make_unique<EdgeTable>();
    testing::TestRandom random{7};
    for (int n = 0; n < 3000; ++n) {
      // range(0, 12) picks any of the 13 values, including INT32_MIN and both sides of the 2^29
      // limit.
      auto pick = [&] { return values[random.range(0, 12)]; };
      // Only one or two corners take the extreme values, while b stays near the band, so the
      // triangles both cross the screen and reach the limits.
      const ScreenVertex a = pt(pick(), pick()), b = pt(random.range(-10, 650), random.range(50, 430)),
                         d = pt(pick(), random.range(50, 430));
      fillTriangleWith(stores, *direct, *edges, a, b, d, static_cast<std::uint32_t>(n) * 977u);
      fillTriangleReference(*plain, *edges, a, b, d, static_cast<std::uint32_t>(n) * 977u);
    }
    EXPECT_TRUE(testing::sameFrames(*direct, *plain)) << static_cast<int>(stores);
  }
}

// Both quads use fx, so these corners are whole pixels with depth 10 under a buffer cleared to
// 16777215.
TEST(FillDepthQuad, SinglePixelSpansAreNotDrawn) {
  auto frame = blackFrame();
  auto depth = testing::depthBuffer(16777215);
  auto edges = std::make_unique<EdgeTable>();
  // A quad one pixel wide: every row's span is a single pixel.
  fillDepthQuad(*frame, *depth, *edges, fx(100, 100, 10), fx(100, 100, 10), fx(100, 110, 10),
                fx(100, 110, 10), kColour);
  EXPECT_EQ(testing::litPixels(*frame), 0);
  // Two pixels wide: rows 100..109 get both pixels.
  fillDepthQuad(*frame, *depth, *edges, fx(100, 100, 10), fx(101, 100, 10), fx(101, 110, 10),
                fx(100, 110, 10), kColour);
  // Two columns times rows 100 to 109 gives 20 pixels.
  EXPECT_EQ(testing::litPixels(*frame), 20);
  // A drawn pixel writes its depth into the buffer.
  EXPECT_EQ(depth->depth[105 * 640 + 101], 10u);
}

TEST(FillDepthQuad, EqualDepthsFailTheTest) {
  auto frame = blackFrame();
  auto depth = testing::depthBuffer(16777215);
  auto edges = std::make_unique<EdgeTable>();
  // Depth runs from 1000 on row 80 to 5000 at row 180, the same across each row.
  fillDepthQuad(*frame, *depth, *edges, fx(50, 80, 1000), fx(150, 80, 1000), fx(150, 180, 5000),
                fx(50, 180, 5000), kColour);
  EXPECT_EQ(testing::litPixels(*frame), 101 * 100);  // columns 50..150, rows 80..179
  EXPECT_EQ(depth->depth[80 * 640 + 60], 1000u);
  // Row 130 is halfway down: 1000 + 4000 * 50 / 100 = 3000.
  EXPECT_EQ(depth->depth[130 * 640 + 60], 3000u);
  // The same quad again, in white. Its depths equal the stored ones, and the empty row 130 shows
  // that equal does not pass the test.
  fillDepthQuad(*frame, *depth, *edges, fx(50, 80, 1000), fx(150, 80, 1000), fx(150, 180, 5000),
                fx(50, 180, 5000), 0x00FFFFFF);
  EXPECT_EQ(rowSpan(*frame, 130, 0x00FFFFFF).first, -1);
}

TEST(FillDepthQuad, TheNearerQuadWinsInEitherOrder) {
  // Drawing in both orders shows the result comes from the depth test and not from draw order.
  for (bool nearFirst : {false, true}) {
    auto frame = blackFrame();
    auto depth = testing::depthBuffer(16777215);
    auto edges = std::make_unique<EdgeTable>();
    auto nearQuad = [&] {
      fillDepthQuad(*frame, *depth, *edges, fx(100, 100, 500), fx(200, 100, 500), fx(200, 200, 500),
                    fx(100, 200, 500), 0x0000FF);
    };
    auto farQuad = [&] {
      fillDepthQuad(*frame, *depth, *edges, fx(150, 150, 900), fx(250, 150, 900), fx(250, 250, 900),
                    fx(150, 250, 900), 0xFF0000);
    };
    if (nearFirst) {
      nearQuad();
      farQuad();
    } else {
      farQuad();
      nearQuad();
    }
    // Pixel (170, 170) lies in both quads. The nearer quad, depth 500, must own it whichever quad
    // was drawn first.
    EXPECT_EQ(frame->pixels[170 * 640 + 170], 0x0000FFu) << nearFirst;
    // Pixel (220, 220) lies only in the far quad, so that quad is drawn there in both orders.
    EXPECT_EQ(frame->pixels[220 * 640 + 220], 0xFF0000u) << nearFirst;
  }
}

TEST(FillDepthQuad, ClippedSpansKeepTheirDepths) {
  // Rows 100..109 span x = -10 (depth 1000) to x = 650 (depth 7600); unclipped, the depth at x is
  // 1000 + 6600 (x + 10) / 660 = 1100 + 10 x.
  auto frame = blackFrame();
  auto depth = testing::depthBuffer(16777215);
  auto edges = std::make_unique<EdgeTable>();
  fillDepthQuad(*frame, *depth, *edges, fx(-10, 100, 1000), fx(650, 100, 7600), fx(650, 110, 7600),
                fx(-10, 110, 1000), kColour);
  EXPECT_EQ(depth->depth[105 * 640 + 300], 4100u);
  for (int x : {0, 1, 2, 100, 333, 638, 639}) EXPECT_EQ(depth->depth[105 * 640 + x], 1100u + 10u * x) << x;
  EXPECT_EQ(rowSpan(*frame, 105), std::make_pair(0, 639));
  // Row 110 is the bottom corners' row and is left empty, as with the triangles.
  EXPECT_EQ(rowSpan(*frame, 110).first, -1);
}

TEST(FillDepthQuad, StaysInsideTheBand) {
  auto frame = blackFrame();
  auto depth = testing::depthBuffer(16777215);
  auto edges = std::make_unique<EdgeTable>();
  // Corners 30000 pixels out in every direction: the quad covers the whole band of 640 by 360
  // pixels and nothing outside it.
  fillDepthQuad(*frame, *depth, *edges, fx(-30000, -30000, 10), fx(30000, -30000, 10), fx(30000, 30000, 10),
                fx(-30000, 30000, 10), kColour);
  EXPECT_EQ(testing::litPixels(*frame), 640 * 360);
  EXPECT_EQ(frame->pixels[59 * 640], 0u);
  EXPECT_EQ(frame->pixels[420 * 640], 0u);
}

// Both span forms (SSE2, AVX2 where the processor has it) against the dividing span.
constexpr core::SimdForm kAllSpans[] = {core::SimdForm::kSse2, core::SimdForm::kAvx2};

TEST(FillDepthQuad, SteppedSpanMatchesTheDividingSpanByteForByte) {
  for (core::SimdForm spans : kAllSpans) {
    SCOPED_TRACE(static_cast<int>(spans));
    testing::TestRandom random{12345};
    auto fast = blackFrame();
    auto plain = blackFrame();
    auto fastDepth = testing::depthBuffer(16777215);
    auto plainDepth = testing::depthBuffer(16777215);
    auto edges = std::make_unique<EdgeTable>();
    for (int n = 0; n < 3000; ++n) {
      ScreenVertex v[4];
      // Every third quad reaches 2000 pixels off the screen and every fifth quad spans depths of
      // about 2^31, so clipped spans and large depth slopes both occur.
      const std::int32_t reach = n % 3 == 0 ? 2000 : 700;
      const std::int32_t zRange = n % 5 == 0 ? 2000000000 : 70000;
      for (ScreenVertex& p : v)
        p = {random.range(-reach, reach) * 65536 + random.range(0, 65535),
             random.range(-100, 560) * 65536 + random.range(0, 65535), random.range(-zRange, zRange), 0};
      const std::uint32_t colour = random.next() & 0x00FFFFFF;
      fillDepthQuadWith(spans, *fast, *fastDepth, *edges, v[0], v[1], v[2], v[3], colour);
      fillDepthQuadReference(*plain, *plainDepth, *edges, v[0], v[1], v[2], v[3], colour);
    }
    EXPECT_TRUE(testing::sameFrames(*fast, *plain));
    // Depth buffers are compared too, since the depth test decides pixels only through the values
    // left in them.
    EXPECT_EQ(std::memcmp(fastDepth->depth, plainDepth->depth, sizeof(fastDepth->depth)), 0);
    // Checks that enough quads landed on screen for the comparison to mean something.
    EXPECT_GT(testing::litPixels(*fast), 10000);
  }
}

struct QuadSpread {
  const char* name;
  std::int32_t xLo, xHi, yLo, yHi;  // corner ranges in pixels
  std::int32_t zRange;              // depths in -zRange..zRange
  int quads;
};

class QuadWalks : public ::testing::TestWithParam<QuadSpread> {};

// Random quads, each drawn by both forms into their own frame and depth buffer but through one
// shared edge table that other edges scribble over in between: the stepped edge walk and the
// partial reset leave the same pixels and depths as the dividing walk with its full reset.
TEST_P(QuadWalks, SteppedEdgesMatchTheDividingEdges) {
  for (core::SimdForm spans : kAllSpans) {
    SCOPED_TRACE(static_cast<int>(spans));
    const QuadSpread& c = GetParam();
    testing::TestRandom random{static_cast<std::uint64_t>(c.yHi) * 17 + c.quads};
    auto fast = blackFrame();
    for (std::uint32_t& p : fast->pixels) p = random.next() * 2654435761u;
    auto plain = std::make_unique<core::FrameBuffer>(*fast);
    // A buffer cleared to 0x7FFFFFFF lets the random depths, which reach across the whole signed
    // range, pass and fail the test.
    auto fastDepth = testing::depthBuffer(0x7FFFFFFF);
    auto plainDepth = testing::depthBuffer(0x7FFFFFFF);
    auto edges = std::make_unique<EdgeTable>();
    // Any value in lo..hi; ranges wider than the generator's 31 bits take all 32 bits.
    auto any = [&](std::int32_t lo, std::int32_t hi) {
      if (std::int64_t{hi} - lo < (std::int64_t{1} << 31)) return random.range(lo, hi);
      return static_cast<std::int32_t>((random.next() << 1) ^ random.next());
    };
    // 16.16 positions: whole pixels times 65536 (wrapping, as a far corner's would) plus a fraction.
    auto position = [&](std::int32_t lo, std::int32_t hi) {
      // The multiplication is done unsigned, so whole pixels that do not fit 16.16 wrap around
      // instead of overflowing a signed int.
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(any(lo, hi)) * 65536u +
                                       static_cast<std::uint32_t>(random.range(0, 65535)));
    };
    for (int n = 0; n < c.quads; ++n) {
      ScreenVertex v[4];
      for (ScreenVertex& p : v)
        p = {position(c.xLo, c.xHi), position(c.yLo, c.yHi), any(-c.zRange, c.zRange), 0};
      const std::uint32_t colour = random.next();
      fillDepthQuadWith(spans, *fast, *fastDepth, *edges, v[0], v[1], v[2], v[3], colour);
      // Between the two draws, a random edge with extreme depths writes into the shared table, so
      // each form starts from a table that other edges have written.
      scanEdgeDepth(*edges, {random.range(-700, 1300), random.range(0, 479), any(INT32_MIN, INT32_MAX), 0},
                    {random.range(-700, 1300), random.range(0, 479), any(INT32_MIN, INT32_MAX), 0});
      fillDepthQuadReference(*plain, *plainDepth, *edges, v[0], v[1], v[2], v[3], colour);
    }
    EXPECT_TRUE(testing::sameFrames(*fast, *plain));
    EXPECT_EQ(std::memcmp(fastDepth->depth, plainDepth->depth, sizeof(fastDepth->depth)), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Spreads, QuadWalks,
                         ::testing::Values(QuadSpread{"band", -50, 690, 40, 440, 5000000, 1000},
                                           QuadSpread{"tiny", 300, 304, 200, 203, 1000, 3000},
                                           QuadSpread{"tallAndWide", -32768, 32767, -32768, 32767, 70000,
                                                      200},
                                           QuadSpread{"wrappingDepths", -100, 740, 0, 480, INT32_MAX, 600},
                                           QuadSpread{"wrappingCorners", INT32_MIN, INT32_MAX, INT32_MIN,
                                                      INT32_MAX, INT32_MAX, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FillDepthQuad, SteppedSpanIsExactUpToTheWidestProducts) {
  for (core::SimdForm spans : kAllSpans) {
    SCOPED_TRACE(static_cast<int>(spans));
    // Spans of every width with depth ranges whose products reach just below and just past 2^31,
    // both slopes, compared with the dividing span.
    auto fast = blackFrame();
    auto plain = blackFrame();
    auto fastDepth = testing::depthBuffer(0xFFFFFFFFu);
    auto plainDepth = testing::depthBuffer(0xFFFFFFFFu);
    auto edges = std::make_unique<EdgeTable>();
    for (std::int32_t w = 1; w <= 639; ++w) {
      // limit times w stays at or below INT32_MAX, so limit + 1 and -limit - 1 push the products
      // past 2^31. At w = 2, limit = 1073741823.
      const std::int64_t limit = INT32_MAX / w;
      // limit - limit % w: the widest slope whose every quotient is a whole number.
      for (std::int64_t dz : {limit, limit + 1, -limit, -limit - 1, std::int64_t{w}, 3 * std::int64_t{w} - 1,
                              -(7 * std::int64_t{w} + 3), limit - limit % w, -(limit - limit % w)}) {
        // At w = 1, limit + 1 is 2^31, which does not fit an int32, so it is skipped.
        if (dz > INT32_MAX || dz < INT32_MIN) continue;
        // Rising slopes start at -5 and falling ones at 2100000000, so zl + dz stays inside int32
        // for every dz that is kept.
        const std::int32_t zl = dz < 0 ? 2100000000 : -5;
        const std::int32_t zr = static_cast<std::int32_t>(zl + dz);
        // Rows 60 to 419 keep each one-row quad inside the band.
        const std::int32_t row = 60 + (w % 360);
        const ScreenVertex a = fx(0, row, zl), b = fx(w, row, zr);
        const ScreenVertex c = fx(w, row + 1, zr), d = fx(0, row + 1, zl);
        fillDepthQuadWith(spans, *fast, *fastDepth, *edges, a, b, c, d, static_cast<std::uint32_t>(w));
        fillDepthQuadReference(*plain, *plainDepth, *edges, a, b, c, d, static_cast<std::uint32_t>(w));
        // Only this row's depths are compared, right after the draw, so a mismatch names its width
        // and slope.
        ASSERT_EQ(std::memcmp(fastDepth->depth + row * 640, plainDepth->depth + row * 640, 640 * 4), 0)
            << w << " " << dz;
        // The row's depths are reset to the farthest value so that the next slope on this row
        // passes the depth test from the start.
        std::fill_n(fastDepth->depth + row * 640, 640, 0xFFFFFFFFu);
        std::fill_n(plainDepth->depth + row * 640, 640, 0xFFFFFFFFu);
      }
    }
    EXPECT_TRUE(testing::sameFrames(*fast, *plain));
  }
}

}  // namespace
}  // namespace marovel::draw
