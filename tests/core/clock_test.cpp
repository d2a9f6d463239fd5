// The demo clock over a virtual millisecond counter.
#include "core/clock.hpp"
#include "platform/headless/virtual_clock.hpp"

#include <gtest/gtest.h>

namespace marovel::core {
namespace {

// One row: the milliseconds the counter advances after the start, the tick rate per second, and
// the ticks expected.
struct TicksCase {
  std::uint32_t elapsed;
  std::uint32_t rate;
  std::uint32_t expected;
};

class ClockTicksCase : public ::testing::TestWithParam<TicksCase> {};

// The period is 1000 / rate truncated, and the ticks are the elapsed ms over it: 1000 ms at rate
// 130 gives a 7 ms period and 142 ticks, while rates 91 and 100 both give 10 ms and so 100 ticks.
TEST_P(ClockTicksCase, DividesByTheTruncatedPeriod) {
  const TicksCase c = GetParam();
  headless::VirtualCounter counter;
  counter.value = 5000;
  DemoClock clock;
  clock.counter = &counter;
  clockStart(clock);
  counter.value += c.elapsed;
  EXPECT_EQ(clockTicks(clock, c.rate), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rates, ClockTicksCase,
                         ::testing::Values(TicksCase{1999, 50, 99}, TicksCase{1999, 10, 19},
                                           TicksCase{2000, 50, 100}, TicksCase{2000, 10, 20},
                                           TicksCase{1000, 130, 142},  // 7 ms ticks
                                           TicksCase{1000, 75, 76},    // 13 ms ticks
                                           TicksCase{1000, 91, 100}, TicksCase{1000, 100, 100},
                                           TicksCase{999, 40, 39}, TicksCase{0, 1000, 0},
                                           TicksCase{12345, 1000, 12345}));

TEST(DemoClock, AllRatesShareOneAccumulatedTime) {
  headless::VirtualCounter counter;
  DemoClock clock;
  clock.counter = &counter;
  clockStart(clock);
  for (std::uint32_t step : {3u, 17u, 250u, 1u, 999u}) {
    counter.value += step;
    // Rates 91 and 100 share a 10 ms period, so equal results show that both read the same
    // accumulated milliseconds.
    const std::uint32_t a = clockTicks(clock, 91);
    const std::uint32_t b = clockTicks(clock, 100);  // no time passes between the two calls
    EXPECT_EQ(a, b);
  }
  EXPECT_EQ(clock.accumulated, 3u + 17u + 250u + 1u + 999u);
  counter.value += 40;
  // The steps sum to 1270 ms; 40 more makes 1310, and rate 50's 20 ms period gives 65 ticks.
  EXPECT_EQ(clockTicks(clock, 50), (1270u + 40u) / 20u);
}

TEST(DemoClock, CounterWrapGivesTheTrueDifference) {
  headless::VirtualCounter counter;
  counter.value = 4294967290u;
  DemoClock clock;
  clock.counter = &counter;
  clockStart(clock);
  counter.value += 5;  // 4,294,967,295
  EXPECT_EQ(clockDelta(clock), 5u);
  // The expected 11, not 16, holds that the first clockDelta moved the reading it measures from up
  // to 4,294,967,295, and 10 lies 11 ms past that modulo 2^32.
  counter.value = 10;  // wrapped past 0
  EXPECT_EQ(clockDelta(clock), 11u);
  counter.value = 4294967295u;
  clockStart(clock);
  counter.value = 0;
  // One tick, not 17: the 16 ms that clockDelta measured must not have entered accumulated.
  EXPECT_EQ(clockTicks(clock, 1000), 1u);
}

TEST(DemoClock, StartDropsTheTimeBeforeItButKeepsAccumulated) {
  headless::VirtualCounter counter;
  DemoClock clock;
  clock.counter = &counter;
  counter.value = 100000;  // time before the music starts is not counted
  clockStart(clock);
  counter.value += 300;
  EXPECT_EQ(clockTicks(clock, 100), 30u);
  counter.value += 5000;
  clockStart(clock);
  counter.value += 10;
  EXPECT_EQ(clockTicks(clock, 100), 31u);
}

}  // namespace
}  // namespace marovel::core
