// clock.cpp: the demo clock over a wrapping millisecond counter.
#include "core/clock.hpp"

namespace marovel::core {

std::uint32_t clockDelta(DemoClock& clock) {
  const std::uint32_t now = clock.counter->now();
  const std::uint32_t result = now - clock.lastTime;  // unsigned: right across the wrap
  clock.lastTime = now;
  return result;
}

std::uint32_t clockTicks(DemoClock& clock, std::uint32_t rate) {
  clock.accumulated += clockDelta(clock);
  // The period is truncated first, so a tick is a whole number of milliseconds (rate 75: 13 ms).
  const std::uint32_t period = 1000u / rate;
  return clock.accumulated / period;
}

void clockStart(DemoClock& clock) { (void)clockDelta(clock); }

}  // namespace marovel::core
