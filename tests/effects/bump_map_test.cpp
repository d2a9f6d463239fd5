// Offset bump mapping: the displaced lookup, the pixels it leaves alone and the two colour formulas.
#include "effects/bump_map.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace marovel::effects {
namespace {

using core::FrameBuffer;

// The colour bytes 0x123456 mark a pixel nothing wrote, and the top byte 0xA5 is the spare byte
// that the checks below expect to find unchanged even where the effect did write.
constexpr std::uint32_t kSentinel = 0xA5123456u;  // spare byte 0xA5 must survive every write

// The height map and the texture are two zeroed byte planes of kBytePlaneBytes each, indexed row *
// 640 + column over 360 rows, and each test fills only what it needs.
struct Planes {
  std::vector<std::uint8_t> heights = std::vector<std::uint8_t>(core::kBytePlaneBytes, 0);
  std::vector<std::uint8_t> texture = std::vector<std::uint8_t>(core::kBytePlaneBytes, 0);
};

// Heap frame with every pixel at kSentinel, so untouched pixels and kept spare bytes can both be
// checked afterwards.
std::unique_ptr<FrameBuffer> sentinelFrame() {
  auto frame = std::make_unique<FrameBuffer>();
  for (auto& p : frame->pixels) p = kSentinel;
  return frame;
}

// Pixel (x, y) of the band, whose row 0 is frame row kBandTop.
std::uint32_t bandPixel(const FrameBuffer& frame, int x, int y) {
  return frame.band()[y * core::kFrameWidth + x];
}

// A texture whose every texel differs from its neighbours.
void fillPatternTexture(Planes& planes) {
  // Horizontal neighbours differ by 37, and vertical ones by 640 * 37 + 11 = 23691, which is 139
  // modulo 256, so a lookup one pixel off in either direction reads a different byte.
  for (std::size_t k = 0; k < planes.texture.size(); ++k)
    planes.texture[k] = static_cast<std::uint8_t>((k * 37 + k / 640 * 11) & 0xFF);
}

// Expected pixel after drawBumpMap for texel s on a sentinel frame: spare byte 0xA5 kept, red s >>
// 1, green s, blue s >> 2, so s = 255 gives 0xA57FFF3F.
std::uint32_t drawnColour(std::uint32_t s) { return 0xA5000000u | ((s >> 1) << 16) | (s << 8) | (s >> 2); }

// Equal heights give zero slope both ways, so band pixel (x, y) takes the texel at plane (x + 1, y
// + 1). The loops cover the 638 by 358 pixels the effect can reach.
TEST(BumpMap, FlatHeightsCopyTheTextureShiftedByOnePixel) {
  Planes planes;
  std::fill(planes.heights.begin(), planes.heights.end(), 77);
  fillPatternTexture(planes);
  auto frame = sentinelFrame();
  drawBumpMap(*frame, planes.heights.data(), planes.texture.data());
  for (int y = 0; y < 358; ++y)
    for (int x = 0; x < 638; ++x)
      ASSERT_EQ(bandPixel(*frame, x, y), drawnColour(planes.texture[(y + 1) * 640 + x + 1]))
          << "x " << x << " y " << y;
}

// Heights k % 3 give small, uneven slopes, and the pass loop runs the same check for drawBumpMap
// and then for addBumpMap, each on a fresh sentinel frame.
TEST(BumpMap, LastTwoColumnsAndRowsAndRowsOutsideTheBandAreNeverWritten) {
  Planes planes;
  fillPatternTexture(planes);
  for (std::size_t k = 0; k < planes.heights.size(); ++k)
    planes.heights[k] = static_cast<std::uint8_t>(k % 3);
  for (int pass = 0; pass < 2; ++pass) {
    auto frame = sentinelFrame();
    if (pass == 0)
      drawBumpMap(*frame, planes.heights.data(), planes.texture.data());
    else
      addBumpMap(*frame, planes.heights.data(), planes.texture.data());
    // Outside band rows kBandTop to kBandTop + 357, and in columns 638 and 639, every pixel must
    // still be kSentinel. Inside, whether written or skipped, the spare byte must still be 0xA5.
    for (int y = 0; y < core::kFrameHeight; ++y) {
      for (int x = 0; x < core::kFrameWidth; ++x) {
        const bool reachable = y >= core::kBandTop && y < core::kBandTop + 358 && x < 638;
        if (!reachable)
          ASSERT_EQ(frame->pixels[y * 640 + x], kSentinel) << "x " << x << " y " << y;
        else
          ASSERT_EQ(frame->pixels[y * 640 + x] >> 24, 0xA5u);
      }
    }
  }
}

// A height ramp down the rows (height y div 2) reads one row higher than a flat plane.
TEST(BumpMap, VerticalRampDisplacesTheLookupUpwards) {
  Planes planes;
  fillPatternTexture(planes);
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 640; ++x) planes.heights[y * 640 + x] = static_cast<std::uint8_t>(y / 2);
  auto frame = sentinelFrame();
  drawBumpMap(*frame, planes.heights.data(), planes.texture.data());
  for (int x = 0; x < 638; ++x) {
    for (int i = 1; i <= 358; ++i) {
      // With heights y / 2 the row displacement (height above) - (height below) = (i - 1) / 2 - (i
      // + 1) / 2 is always -1: for i = 4, v = 4 + 1 - 2 = 3, so band row i - 1 reads plane row i -
      // 1, and the column stays x + 1.
      const int v = i + (i - 1) / 2 - (i + 1) / 2;
      ASSERT_EQ(bandPixel(*frame, x, i - 1), drawnColour(planes.texture[v * 640 + x + 1])) << x << "," << i;
    }
  }
}

// One plane position and its four neighbours' heights; the band pixel checked is (j - 1, i - 1).
struct SkipCase {
  const char* name;
  int i, j;                    // plane position
  int aboveBelowLeftRight[4];  // heights around it
};

class BumpMapSkips : public ::testing::TestWithParam<SkipCase> {};

// The texture is 200 everywhere, so any write would change the checked pixel; only the four
// neighbours get nonzero heights.
TEST_P(BumpMapSkips, LookupOutsideThePlaneLeavesThePixel) {
  const SkipCase& c = GetParam();
  Planes planes;
  std::fill(planes.texture.begin(), planes.texture.end(), 200);
  planes.heights[(c.i - 1) * 640 + c.j] = static_cast<std::uint8_t>(c.aboveBelowLeftRight[0]);
  planes.heights[(c.i + 1) * 640 + c.j] = static_cast<std::uint8_t>(c.aboveBelowLeftRight[1]);
  planes.heights[c.i * 640 + c.j - 1] = static_cast<std::uint8_t>(c.aboveBelowLeftRight[2]);
  planes.heights[c.i * 640 + c.j + 1] = static_cast<std::uint8_t>(c.aboveBelowLeftRight[3]);
  auto drawn = sentinelFrame();
  drawBumpMap(*drawn, planes.heights.data(), planes.texture.data());
  EXPECT_EQ(bandPixel(*drawn, c.j - 1, c.i - 1), kSentinel);
  auto added = sentinelFrame();
  addBumpMap(*added, planes.heights.data(), planes.texture.data());
  EXPECT_EQ(bandPixel(*added, c.j - 1, c.i - 1), kSentinel);
}

// RowNegative at i = 10 with above 0 and below 255 looks at row 10 - 255 = -245, and RowPastTheEnd
// looks at 300 + 255 = 555, past row 359. The column cases use left minus right the same way: 20 -
// 255 and 600 + 255 = 855.
INSTANTIATE_TEST_SUITE_P(Cases, BumpMapSkips,
                         ::testing::Values(SkipCase{"RowNegative", 10, 100, {0, 255, 0, 0}},
                                           SkipCase{"RowPastTheEnd", 300, 100, {255, 0, 0, 0}},
                                           SkipCase{"ColumnNegative", 50, 20, {0, 0, 0, 255}},
                                           SkipCase{"ColumnPastTheEnd", 50, 600, {0, 0, 255, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The texel s on an all-zero height map, the frame pixel before the call, and the expected pixel
// at band (100, 100). drawBumpMap keeps the spare byte and replaces the colour. addBumpMap adds s
// >> 2 to blue, s >> 3 to red and s >> 4 to green, each capped at 255.
struct ColourCase {
  std::uint8_t texel;
  std::uint32_t before;  // frame pixel before the call
  std::uint32_t drawn;   // after drawBumpMap
  std::uint32_t added;   // after addBumpMap
};

class BumpMapColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(BumpMapColours, GreenTintWhenDrawnBlueTintWhenAdded) {
  const ColourCase& c = GetParam();
  Planes planes;
  std::fill(planes.texture.begin(), planes.texture.end(), c.texel);
  auto frame = std::make_unique<FrameBuffer>();
  for (auto& p : frame->pixels) p = c.before;
  drawBumpMap(*frame, planes.heights.data(), planes.texture.data());
  EXPECT_EQ(bandPixel(*frame, 100, 100), c.drawn);
  // Refilled so that addBumpMap starts from the same pixel drawBumpMap did.
  for (auto& p : frame->pixels) p = c.before;
  addBumpMap(*frame, planes.heights.data(), planes.texture.data());
  EXPECT_EQ(bandPixel(*frame, 100, 100), c.added);
}

// For texel 127 the add gives 240 + 31 in blue and 240 + 15 in red, both capped at 255, and 240 +
// 7 = 0xF7 in green. Texel 3 adds nothing, since 3 >> 2, 3 >> 3 and 3 >> 4 are all 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, BumpMapColours,
    ::testing::Values(
        // s = 255: drawn blue 63, green 255, red 127; added 63 to blue, 31 to red, 15 to green.
        ColourCase{255, 0x11000000u, 0x117FFF3Fu, 0x111F0F3Fu},
        // A band already at 250 in blue ends at 255.
        ColourCase{255, 0x22000AFAu, 0x227FFF3Fu, 0x221F19FFu},
        ColourCase{127, 0x00F0F0F0u, 0x003F7F1Fu, 0x00FFF7FFu},
        ColourCase{3, 0x00102030u, 0x00010300u, 0x00102030u}));

enum class HeightKind { kNoise, kGentleNoise, kHills, kEdgeReach, kSteps };

class BumpMapFastForm : public ::testing::TestWithParam<HeightKind> {};

// The vector form gives the same bytes as the plain one, including lookups into the texture's last
// bytes (kEdgeReach makes the last row read plane row 359, up to its last byte).
TEST_P(BumpMapFastForm, MatchesThePlainForm) {
  Planes planes;
  fillPatternTexture(planes);
  // Every plane position takes one step of this generator, so every run and every form sees the
  // same heights.
  std::uint32_t seed = 12345;
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 640; ++x) {
      seed = seed * 1103515245u + 12345u;
      std::uint8_t h = 0;
      switch (GetParam()) {
        case HeightKind::kNoise:
          h = static_cast<std::uint8_t>(seed >> 16);
          break;
        case HeightKind::kGentleNoise:
          h = static_cast<std::uint8_t>((seed >> 16) & 7);
          break;
        case HeightKind::kHills:
          h = static_cast<std::uint8_t>((x * x / 97 + y * 3) & 0xFF);
          break;
        case HeightKind::kEdgeReach:
          h = static_cast<std::uint8_t>(y == 357 ? 1 : y > 357 ? 0 : (seed >> 16) & 3);
          break;
        case HeightKind::kSteps:
          // Displacements of -120 and +180 rows and 0 or +-60 columns: lookups land on both sides of
          // the plane's last row (359 / 360) and last column (639 / 640) and below 0, within runs of
          // sixteen positions as well as between them.
          h = static_cast<std::uint8_t>(((x / 3 + y) % 5) * 60);
          break;
      }
      planes.heights[y * 640 + x] = h;
    }
  // Pass 0 runs the draw functions and pass 1 the add functions. The fast and plain frames start
  // from the same pixels, k * 2654435761, so neighbouring pixels and spare bytes differ, and the
  // whole frame, band and outside, is compared.
  for (int add = 0; add < 2; ++add) {
    auto fast = sentinelFrame();
    auto plain = sentinelFrame();
    for (std::size_t k = 0; k < core::kFramePixels; ++k)
      fast->pixels[k] = plain->pixels[k] = static_cast<std::uint32_t>(k * 2654435761u);
    if (add) {
      addBumpMap(*fast, planes.heights.data(), planes.texture.data());
      addBumpMapReference(*plain, planes.heights.data(), planes.texture.data());
    } else {
      drawBumpMap(*fast, planes.heights.data(), planes.texture.data());
      drawBumpMapReference(*plain, planes.heights.data(), planes.texture.data());
    }
    ASSERT_EQ(std::memcmp(fast->pixels, plain->pixels, core::kFrameBytes), 0) << "add " << add;
    // Filled as it goes: the same bytes as filling the band first and then the plain form.
    for (std::uint32_t base : {0u, 0x01222340u, 0xFFFFFFFFu}) {
      auto onFill = sentinelFrame();
      auto filled = sentinelFrame();
      core::fillPixels(filled->band(), core::kBandPixels, base);
      if (add) {
        addBumpMapOnFill(*onFill, planes.heights.data(), planes.texture.data(), base);
        addBumpMapReference(*filled, planes.heights.data(), planes.texture.data());
      } else {
        drawBumpMapOnFill(*onFill, planes.heights.data(), planes.texture.data(), base);
        drawBumpMapReference(*filled, planes.heights.data(), planes.texture.data());
      }
      ASSERT_EQ(std::memcmp(onFill->pixels, filled->pixels, core::kFrameBytes), 0)
          << "add " << add << " base " << base;
    }
    // Each form on its own (the SSE2 one is what the browser runs), bare and filled as it goes.
    for (core::SimdForm path : {core::SimdForm::kReference, core::SimdForm::kSse2, core::SimdForm::kAvx2}) {
      auto bare = sentinelFrame();
      for (std::size_t k = 0; k < core::kFramePixels; ++k)
        bare->pixels[k] = static_cast<std::uint32_t>(k * 2654435761u);
      // bare starts from the same pixels plain did, so it must equal plain's reference result for
      // this pass.
      bumpMapWith(path, add != 0, *bare, planes.heights.data(), planes.texture.data(), nullptr);
      ASSERT_EQ(std::memcmp(bare->pixels, plain->pixels, core::kFrameBytes), 0)
          << "add " << add << " path " << static_cast<int>(path);
      const std::uint32_t base = 0x01222340u;
      auto onFill = sentinelFrame();
      auto filled = sentinelFrame();
      core::fillPixels(filled->band(), core::kBandPixels, base);
      bumpMapWith(path, add != 0, *onFill, planes.heights.data(), planes.texture.data(), &base);
      if (add) {
        addBumpMapReference(*filled, planes.heights.data(), planes.texture.data());
      } else {
        drawBumpMapReference(*filled, planes.heights.data(), planes.texture.data());
      }
      ASSERT_EQ(std::memcmp(onFill->pixels, filled->pixels, core::kFrameBytes), 0)
          << "add " << add << " path " << static_cast<int>(path) << " on fill";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Heights, BumpMapFastForm,
                         ::testing::Values(HeightKind::kNoise, HeightKind::kGentleNoise, HeightKind::kHills,
                                           HeightKind::kEdgeReach, HeightKind::kSteps));

}  // namespace
}  // namespace marovel::effects
