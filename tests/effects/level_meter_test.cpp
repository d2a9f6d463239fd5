// The level history ring and the meter image: bars, their fading, the cursor, the border and the
// saturating add onto the frame.
#include "effects/level_meter.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace marovel::effects {
namespace {

using core::FrameBuffer;

constexpr std::uint32_t kBorder = 0x0040404Fu;
constexpr std::uint32_t kWhite = 0x00FFFFFFu;

std::uint32_t imagePixel(const LevelMeter& m, int column, int row) {
  return m.levelMeterImage[row * kMeterImageWidth + column];
}

std::unique_ptr<FrameBuffer> filledFrame(std::uint32_t value) {
  auto frame = std::make_unique<FrameBuffer>();
  for (auto& p : frame->pixels) p = value;
  return frame;
}

TEST(LevelHistory, StoresLevelDivSixAndWrapsTheHead) {
  auto meter = std::make_unique<LevelMeter>();
  recordMusicLevel(*meter, 0xFFFFFFFFu);
  EXPECT_EQ(meter->levelHistory[0], 0xFFFFFFFFu / 6);
  EXPECT_EQ(meter->levelHead, 1u);
  for (int k = 1; k < 100; ++k) recordMusicLevel(*meter, 65);
  EXPECT_EQ(meter->levelHead, 0u);
  EXPECT_EQ(meter->levelHistory[99], 10u);
}

// On the first call only the oldest slot has brightness (200); the others are black. On the
// second they show as 254 (0 - 2 in the low byte). Each empty slot is one pixel at row 34.
TEST(LevelMeter, EmptyHistoryShowsOnePixelPerColumnAtRow34) {
  auto meter = std::make_unique<LevelMeter>();
  auto frame = filledFrame(0);
  drawLevelMeter(*meter, 10, 315, *frame);
  EXPECT_EQ(imagePixel(*meter, 1, 34), 200u * 0x010101u);
  EXPECT_EQ(imagePixel(*meter, 2, 34), 0u);
  drawLevelMeter(*meter, 10, 315, *frame);
  for (int column = 1; column <= 100; ++column) {
    const std::uint32_t grey = column == 1 ? 200 : 254;
    EXPECT_EQ(imagePixel(*meter, column, 34), grey * 0x010101u) << column;
    EXPECT_EQ(imagePixel(*meter, column, 33), 0u) << column;
    EXPECT_EQ(imagePixel(*meter, column, 35), 0u) << column;
  }
  // levelHead 0 puts the cursor on the left border column, rows 1 to 66.
  EXPECT_EQ(imagePixel(*meter, 0, 0), kBorder);
  EXPECT_EQ(imagePixel(*meter, 0, 1), kWhite);
  EXPECT_EQ(imagePixel(*meter, 0, 66), kWhite);
  EXPECT_EQ(imagePixel(*meter, 0, 67), kBorder);
  // The top and bottom lines reach column 102; the right border is column 101.
  EXPECT_EQ(imagePixel(*meter, 102, 0), kBorder);
  EXPECT_EQ(imagePixel(*meter, 102, 67), kBorder);
  EXPECT_EQ(imagePixel(*meter, 101, 30), kBorder);
  EXPECT_EQ(imagePixel(*meter, 103, 0), 0u);
}

struct BarCase {
  std::uint32_t level;
  int firstRow, lastRow;  // rows of column 1 painted by the bar, or none when firstRow > lastRow
};

class LevelMeterBars : public ::testing::TestWithParam<BarCase> {};

TEST_P(LevelMeterBars, BarCoversRowsAroundTheMiddle) {
  const BarCase& c = GetParam();
  auto meter = std::make_unique<LevelMeter>();
  recordMusicLevel(*meter, c.level);  // slot 0, drawn in column 1
  meter->levelBrightness[0] = 102;    // drawn at 102, then faded to 100
  // The cursor sits in column 1 (levelHead = 1) and hides rows 1..66; move it away for the check.
  meter->levelHead = 50;
  auto frame = filledFrame(0x33000000u);
  drawLevelMeter(*meter, 10, 315, *frame);
  for (int row = 0; row <= 68; ++row) {
    const bool bar = row >= c.firstRow && row <= c.lastRow;
    std::uint32_t expected = bar ? 102u * 0x010101u : 0u;
    if (!bar && (row == 0 || row == 67)) expected = kBorder;
    EXPECT_EQ(imagePixel(*meter, 1, row) & 0x00FFFFFFu, expected) << "row " << row;
  }
  // Row 68 of the image is never added: the frame row below the meter is untouched.
  EXPECT_EQ(frame->pixels[(315 + 68) * 640 + 11], 0x33000000u);
  EXPECT_EQ(meter->levelBrightness[0], 100);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelMeterBars,
                         ::testing::Values(BarCase{0, 34, 34}, BarCase{60, 24, 44}, BarCase{204, 0, 68},
                                           BarCase{209, 0, 68}, BarCase{210, 1, 0}, BarCase{100000, 1, 0}));

// In steady state an entry written m passes ago is drawn at 198 - 2m; the oldest at 200.
TEST(LevelMeter, OlderBarsFadeTwoStepsPerPass) {
  auto meter = std::make_unique<LevelMeter>();
  auto frame = filledFrame(0);
  for (int pass = 0; pass < 250; ++pass) {
    recordMusicLevel(*meter, 0);
    drawLevelMeter(*meter, 10, 315, *frame);
  }
  const int newest = static_cast<int>(meter->levelHead + 99) % 100;
  for (int slot = 0; slot < 100; ++slot) {
    if (slot + 1 == static_cast<int>(meter->levelHead)) continue;  // under the cursor
    const int m = (newest - slot + 100) % 100;
    const std::uint32_t grey = m == 99 ? 200u : static_cast<std::uint32_t>(198 - 2 * m);
    EXPECT_EQ(imagePixel(*meter, slot + 1, 34), grey * 0x010101u) << "slot " << slot;
  }
}

TEST(LevelMeter, AddsSaturatedOntoTheFrameAndKeepsSpareBytes) {
  auto meter = std::make_unique<LevelMeter>();
  auto frame = filledFrame(0x7E202020u);
  drawLevelMeter(*meter, 10, 315, *frame);
  drawLevelMeter(*meter, 10, 315, *frame);
  // Border pixel at (10 + 0, 315 + 0) was added twice; the cursor (column 10) saturates.
  EXPECT_EQ(frame->pixels[315 * 640 + 10],
            0x7E000000u | (0x20 + 2 * 0x40) << 16 | (0x20 + 2 * 0x40) << 8 | (0x20 + 2 * 0x4F));
  EXPECT_EQ(frame->pixels[320 * 640 + 10], 0x7EFFFFFFu);
  // Column 12 (slot 1) at row 34: 0 on the first call, 254 on the second: saturated.
  EXPECT_EQ(frame->pixels[(315 + 34) * 640 + 12], 0x7EFFFFFFu);
  EXPECT_EQ(frame->pixels[(315 + 33) * 640 + 12], 0x7E202020u);
  // Nothing outside columns 10..111 and rows 315..382.
  for (int y = 0; y < core::kFrameHeight; ++y)
    for (int x = 0; x < core::kFrameWidth; ++x)
      if (x < 10 || x > 111 || y < 315 || y > 382) {
        ASSERT_EQ(frame->pixels[y * 640 + x], 0x7E202020u);
      }
}

}  // namespace
}  // namespace marovel::effects
