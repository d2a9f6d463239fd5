// The status overlay: trail blinking, animation decoding, the rolling dark band, the cue
// disturbances and their random draws, and the magnified blend.
#include "effects/status_overlay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace marovel::effects {
namespace {

// An animation whose frame f has every byte equal to (f * 7 + offset-in-frame) & 0xFF.
std::unique_ptr<StatusOverlay> overlayWithAnimation() {
  auto overlay = std::make_unique<StatusOverlay>();
  overlay->mooFrames.resize(kMooBytes);
  overlay->mooLoaded = true;
  for (std::size_t k = 0; k < kMooBytes; ++k)
    overlay->mooFrames[k] = static_cast<std::uint8_t>((k / kMooFrameBytes) * 7 + (k % kMooFrameBytes));
  return overlay;
}

std::unique_ptr<core::FrameBuffer> filledFrame(std::uint32_t value) {
  auto frame = std::make_unique<core::FrameBuffer>();
  for (auto& p : frame->pixels) p = value;
  return frame;
}

core::RandomGenerator seeded(std::uint32_t seed) {
  core::RandomGenerator random;
  random.randomSeed = seed;
  return random;
}

bool sameState(const core::RandomGenerator& a, const core::RandomGenerator& b) {
  return a.randomSeed == b.randomSeed && a.randomState2 == b.randomState2 &&
         a.randomState3 == b.randomState3 && a.lastSeed == b.lastSeed && a.needsInit == b.needsInit;
}

TEST(StatusOverlay, DecodesTheCellExample) {
  auto overlay = std::make_unique<StatusOverlay>();
  overlay->mooFrames.assign(kMooBytes, 0);
  overlay->mooLoaded = true;
  // Frame 5, source row 0 (panel row 59), cell 2 (panel pixels 4 and 5).
  std::uint8_t* cell = overlay->mooFrames.data() + 5 * kMooFrameBytes + 2 * 3;
  cell[0] = 0xF0;
  cell[1] = 0x8F;
  cell[2] = 0x12;
  overlay->statusPanel[59 * kPanelRowBytes + 4 * 4 + 3] = 0x77;  // a spare byte that must stay
  decodeMooFrame(*overlay, 5);
  const std::uint8_t* p = overlay->statusPanel + 59 * kPanelRowBytes + 4 * 4;
  EXPECT_EQ(p[0], 120);  // blue of pixel 4
  EXPECT_EQ(p[1], 0);    // green
  EXPECT_EQ(p[2], 64);   // red
  EXPECT_EQ(p[3], 0x77);
  EXPECT_EQ(p[4], 120);  // blue of pixel 5
  EXPECT_EQ(p[5], 8);    // green
  EXPECT_EQ(p[6], 16);   // red
}

TEST(StatusOverlay, FramesAreStoredBottomRowFirst) {
  auto overlay = std::make_unique<StatusOverlay>();
  overlay->mooFrames.assign(kMooBytes, 0);
  overlay->mooLoaded = true;
  overlay->mooFrames[9 * kMooFrameBytes + 59 * kMooRowBytes] = 0x10;  // last source row, cell 0
  decodeMooFrame(*overlay, 9);
  EXPECT_EQ(overlay->statusPanel[0], 8);  // panel row 0, pixel 0, blue
}

// A short animation: frame f decodes as the same file padded with zeros to its full size would.
struct HeldCase {
  std::size_t held;  // bytes the file holds
  std::int32_t frame;
};

class ShortAnimation : public ::testing::TestWithParam<HeldCase> {};

TEST_P(ShortAnimation, DecodesAsThePaddedAnimation) {
  const HeldCase& c = GetParam();
  auto padded = overlayWithAnimation();
  std::fill(padded->mooFrames.begin() + static_cast<std::ptrdiff_t>(c.held), padded->mooFrames.end(), 0);
  auto held = std::make_unique<StatusOverlay>();
  held->mooFrames.assign(padded->mooFrames.begin(),
                         padded->mooFrames.begin() + static_cast<std::ptrdiff_t>(c.held));
  held->mooLoaded = true;
  std::memset(padded->statusPanel, 0x5A, kPanelBytes);
  std::memset(held->statusPanel, 0x5A, kPanelBytes);
  decodeMooFrame(*padded, c.frame);
  decodeMooFrame(*held, c.frame);
  EXPECT_EQ(std::memcmp(padded->statusPanel, held->statusPanel, kPanelBytes), 0);
}

INSTANTIATE_TEST_SUITE_P(StatusOverlay, ShortAnimation,
                         ::testing::Values(HeldCase{0, 0},                         // missing file
                                           HeldCase{1, 0},                         // one byte
                                           HeldCase{kMooFrameBytes / 2, 0},        // half a frame
                                           HeldCase{kMooFrameBytes, 1},            // frame 1 absent
                                           HeldCase{3 * kMooFrameBytes + 100, 3},  // frame 3 in part
                                           HeldCase{kMooBytes - 1, kMooFrameCount - 1}));

TEST(StatusOverlay, NothingIsDecodedBeforeTheAnimationIsLoaded) {
  auto overlay = std::make_unique<StatusOverlay>();
  std::memset(overlay->statusPanel, 0x5A, kPanelBytes);
  decodeMooFrame(*overlay, 0);
  for (int k = 0; k < kPanelBytes; ++k) ASSERT_EQ(overlay->statusPanel[k], 0x5A) << k;
}

struct BandCase {
  std::int32_t t;
  int firstRow, lastRow;  // darkened rows, none when firstRow > lastRow
};

class DarkBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(DarkBand, DarkensRowsMMinus12ToMMinus4) {
  const BandCase& c = GetParam();
  auto overlay = std::make_unique<StatusOverlay>();
  std::memset(overlay->statusPanel, 100, kPanelBytes);
  darkenPanelBand(*overlay, c.t);
  for (int r = 0; r < kPanelRows; ++r) {
    const bool dark = r >= c.firstRow && r <= c.lastRow;
    for (int k = 0; k < kPanelRowBytes; ++k)
      ASSERT_EQ(overlay->statusPanel[r * kPanelRowBytes + k], dark ? 75 : 100) << "row " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(Times, DarkBand,
                         ::testing::Values(BandCase{20, 8, 16}, BandCase{100, 0, 0}, BandCase{170, 1, 0},
                                           BandCase{96 + 63, 51, 59}, BandCase{96 + 3, 1, 0}));

struct CueCase {
  std::int32_t t;
  std::int32_t strength;  // 0: no disturbance
  bool decodes;
};

class CueStrength : public ::testing::TestWithParam<CueCase> {};

// The overlay equals decode, darken and at most one disturbance of the stated strength, and
// advances the generator by exactly 4740 draws per disturbance.
TEST_P(CueStrength, DisturbsWithTheStrengthOfTheNearestCue) {
  const CueCase& c = GetParam();
  auto overlay = overlayWithAnimation();
  std::memset(overlay->statusPanel, 33, kPanelBytes);
  auto expected = overlayWithAnimation();
  std::memcpy(expected->statusPanel, overlay->statusPanel, kPanelBytes);

  core::RandomGenerator random = seeded(4321);
  core::RandomGenerator expectedRandom = random;
  auto frame = filledFrame(0x00406080u);
  drawStatusOverlay(*overlay, random, *frame, c.t);

  if (c.decodes) {
    decodeMooFrame(*expected, c.t);
    darkenPanelBand(*expected, c.t);
  }
  if (c.strength > 0) disturbPanel(*expected, expectedRandom, c.strength);
  EXPECT_EQ(std::memcmp(overlay->statusPanel, expected->statusPanel, kPanelBytes), 0);
  EXPECT_TRUE(sameState(random, expectedRandom));

  core::RandomGenerator counted = seeded(4321);
  for (int k = 0; k < (c.strength > 0 ? 4740 : 0); ++k) core::randomBelow(counted, 2);
  EXPECT_TRUE(sameState(random, counted));
}

INSTANTIATE_TEST_SUITE_P(Times, CueStrength,
                         ::testing::Values(CueCase{0, 7, false}, CueCase{1, 4, true}, CueCase{2, 2, true},
                                           CueCase{3, 0, true}, CueCase{262, 6, true}, CueCase{264, 2, true},
                                           CueCase{265, 0, true}, CueCase{1698, 4, true},
                                           CueCase{1699, 7, false}, CueCase{-500, 7, false}));

// Row 0 worked by hand from the same draws: the shift first, then one noise value per pixel.
TEST(StatusOverlay, DisturbanceRotatesAndMixesEachRow) {
  auto overlay = std::make_unique<StatusOverlay>();
  for (int k = 0; k < kPanelBytes; ++k) overlay->statusPanel[k] = static_cast<std::uint8_t>(k % 97);
  std::uint8_t before[kPanelRowBytes];
  std::memcpy(before, overlay->statusPanel, kPanelRowBytes);
  core::RandomGenerator random = seeded(99);
  core::RandomGenerator replay = random;
  disturbPanel(*overlay, random, 3);
  const std::int32_t shift = (core::randomBelow(replay, 6) - 3) * 12;
  EXPECT_GE(shift, -36);
  EXPECT_LE(shift, 24);
  for (int p = 0; p < kPanelWidth; ++p) {
    const std::int32_t noise = core::randomBelow(replay, 128);
    for (int b = 0; b < 4; ++b) {
      const int source = before[(4 * p + b + 312 + shift) % 312];
      ASSERT_EQ(overlay->statusPanel[4 * p + b], ((29 * source + 3 * noise) >> 5)) << p << "," << b;
    }
  }
}

// Trail positions k with (k + blinkPhase) & 15 > 5 are lit: 10 of every 16.
TEST(StatusOverlay, TrailPatternOnTheFirstCall) {
  auto overlay = std::make_unique<StatusOverlay>();
  core::RandomGenerator random;
  auto frame = filledFrame(0x11000000u);
  drawStatusOverlay(*overlay, random, *frame, 0);
  EXPECT_EQ(overlay->blinkPhase, 1u);
  EXPECT_EQ(overlay->dotIndex, 588u);
  struct Run {
    int x0, y0, dx, dy, count;
  };
  const Run runs[] = {{480, 60, 0, 1, 37},   {480, 97, -1, 0, 83},   {397, 97, 0, 1, 125},
                      {397, 222, 1, 0, 161}, {558, 222, 0, -1, 100}, {558, 122, 1, 0, 82}};
  int k = 0;
  for (const Run& r : runs)
    for (int i = 0; i < r.count; ++i, ++k) {
      const std::uint32_t p = frame->pixels[(r.y0 + r.dy * i) * 640 + r.x0 + r.dx * i];
      const bool on = ((k + 1) & 15) > 5;
      ASSERT_EQ(p, on ? 0x117F7F7Fu : 0x11000000u) << "position " << k;
    }
  EXPECT_EQ(k, 588);
  // The second call moves the pattern one position back along the path, and lights lit pixels again.
  drawStatusOverlay(*overlay, random, *frame, 0);
  EXPECT_EQ(frame->pixels[(60 + 3) * 640 + 480], 0x11000000u);  // dark in both calls
  EXPECT_EQ(frame->pixels[(60 + 4) * 640 + 480], 0x117F7F7Fu);  // lit in the second only
  EXPECT_EQ(frame->pixels[(60 + 5) * 640 + 480], 0x11BFBFBFu);  // lit in both: 127 + 64
}

TEST(StatusOverlay, PanelOverFrameGivesTopAndBottomRows) {
  auto overlay = std::make_unique<StatusOverlay>();
  std::memset(overlay->statusPanel, 120, kPanelBytes);
  auto frame = filledFrame(0x33C8C8C8u);  // every colour byte 200
  blendPanel(*overlay, *frame);
  for (int y = 0; y < core::kFrameHeight; ++y)
    for (int x = 0; x < core::kFrameWidth; ++x) {
      const std::uint32_t p = frame->pixels[y * 640 + x];
      const bool inside = x >= 400 && x <= 555 && y >= 100 && y <= 219;
      if (!inside)
        ASSERT_EQ(p, 0x33C8C8C8u);
      else
        ASSERT_EQ(p, (y % 2 == 0) ? 0x33D2D2D2u : 0x33B4B4B4u) << x << "," << y;  // 210 / 180
    }
}

// Random panels over random frames, so bytes wrap past 255 and every spare byte differs: the
// vector blend against the byte-by-byte one, over the whole frame.
TEST(StatusOverlay, PanelBlendMatchesThePlainFormByteForByte) {
  std::uint64_t state = 99;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 32);
  };
  for (int round = 0; round < 4; ++round) {
    auto overlay = std::make_unique<StatusOverlay>();
    for (auto& b : overlay->statusPanel) b = static_cast<std::uint8_t>(next());
    auto fast = filledFrame(0);
    for (auto& p : fast->pixels) p = next();
    auto plain = std::make_unique<core::FrameBuffer>(*fast);
    blendPanel(*overlay, *fast);
    blendPanelReference(*overlay, *plain);
    ASSERT_EQ(std::memcmp(fast->pixels, plain->pixels, sizeof fast->pixels), 0) << round;
  }
}

TEST(StatusOverlay, EachBlockTakesItsBackgroundFromItsTopLeftPixel) {
  auto overlay = std::make_unique<StatusOverlay>();
  auto frame = filledFrame(0);
  frame->pixels[100 * 640 + 400] = 0x00000064u;  // blue 100 at the top-left of block (0, 0)
  frame->pixels[101 * 640 + 401] = 0x000000FFu;  // ignored: not the block's top-left pixel
  blendPanel(*overlay, *frame);
  EXPECT_EQ(frame->pixels[100 * 640 + 400], 75u);
  EXPECT_EQ(frame->pixels[100 * 640 + 401], 75u);
  EXPECT_EQ(frame->pixels[101 * 640 + 400], 75u);
  EXPECT_EQ(frame->pixels[101 * 640 + 401], 75u);
}

}  // namespace
}  // namespace marovel::effects
