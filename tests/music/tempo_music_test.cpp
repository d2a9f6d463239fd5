// The fixed-tempo song the benchmark plays: its position at a time, with and without a loop of
// orders, where the position next changes, and the position read against the counter.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "platform/headless/scripted_music.hpp"
#include "platform/headless/tempo_music.hpp"
#include "platform/headless/virtual_clock.hpp"

namespace marovel::headless {
namespace {

// One expectation: the loop set with loopFirst and loopCount (0, 0 for the cases without a loop),
// the elapsed milliseconds, and the order and row expected at that time.
struct PositionCase {
  const char* what;
  std::uint32_t loopFirst, loopCount;
  std::uint32_t elapsedMs;
  std::uint32_t order, row;
};

class TempoMusicPosition : public ::testing::TestWithParam<PositionCase> {};

// A row lasts 120 ms and an order 64 rows (7680 ms); for example, 5 * 7680 + 240 gives order 5,
// row 2, and with orders 12..15 looped, 16 * 7680 wraps back to order 12, row 0.
TEST_P(TempoMusicPosition, FollowsTheTempoAndTheLoop) {
  const PositionCase& c = GetParam();
  VirtualCounter counter;
  TempoMusic music(counter);
  music.loopOrders(c.loopFirst, c.loopCount);
  EXPECT_EQ(music.positionAt(c.elapsedMs), makePosition(c.order, c.row)) << c.what;
}

// The cases sit on both sides of each boundary: 119 and 120 ms, 7679 and 7680 ms, and the loop's
// last row against its restart.
INSTANTIATE_TEST_SUITE_P(
    Cases, TempoMusicPosition,
    ::testing::Values(PositionCase{"the start", 0, 0, 0, 0, 0},
                      PositionCase{"the last millisecond of row 0", 0, 0, 119, 0, 0},
                      PositionCase{"row 1", 0, 0, 120, 0, 1},
                      PositionCase{"the last row of order 0", 0, 0, 7679, 0, 63},
                      PositionCase{"order 1 follows without a loop", 0, 0, 7680, 1, 0},
                      PositionCase{"before the loop, orders follow one another", 12, 4, 5 * 7680 + 240, 5, 2},
                      PositionCase{"the loop's first order", 12, 4, 12 * 7680 + 16, 12, 0},
                      PositionCase{"the loop's last order", 12, 4, 15 * 7680 + 63 * 120, 15, 63},
                      PositionCase{"the loop starts over", 12, 4, 16 * 7680, 12, 0},
                      PositionCase{"a loop of one order", 8, 1, 9 * 7680 + 130, 8, 1}));

// The next change is the first 120 ms boundary strictly after the time given, so at 120 itself the
// answer is 240, not 120.
TEST(TempoMusic, ThePositionNextChangesAtTheNextRow) {
  VirtualCounter counter;
  TempoMusic music(counter);
  EXPECT_EQ(music.nextPositionChange(0), std::optional<std::uint32_t>(120));
  EXPECT_EQ(music.nextPositionChange(119), std::optional<std::uint32_t>(120));
  EXPECT_EQ(music.nextPositionChange(120), std::optional<std::uint32_t>(240));
  // No row boundary is left before the counter's range ends.
  EXPECT_EQ(music.nextPositionChange(UINT32_MAX - 10), std::nullopt);
}

// The position counts from the counter's value when playMusic runs, so 1500 + 7680 + 360 reads as
// order 1, row 3; the level reads back whatever was stored in the level field.
TEST(TempoMusic, ReadsThePositionAtTheCounterSincePlayMusic) {
  VirtualCounter counter;
  TempoMusic music(counter);
  counter.value = 1500;
  EXPECT_FALSE(music.playing());
  EXPECT_TRUE(music.initMusic(44100, "marovel.mo3").ok);
  music.playMusic();
  EXPECT_TRUE(music.playing());
  counter.value = 1500 + 7680 + 3 * 120;
  music.level = 77;
  EXPECT_EQ(music.readMusicPosition(), makePosition(1, 3));
  EXPECT_EQ(music.readMusicLevel(), 77u);
  music.stopMusic();
  EXPECT_FALSE(music.playing());
}

}  // namespace
}  // namespace marovel::headless
