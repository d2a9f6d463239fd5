// clock.hpp: the demo clock, milliseconds since the music started, divided into ticks of any rate.
// It keeps the counter reading of the previous call and the time accumulated since clockStart.
// The counter is reached through MillisecondCounter, so tests and capture can drive it virtually.
#pragma once

#include <cstdint>

namespace marovel::core {

// A free-running millisecond counter that wraps at 2^32 (the back-ends live in src/platform/).
struct MillisecondCounter {
  virtual ~MillisecondCounter() = default;
  // The counter's current value in milliseconds.
  virtual std::uint32_t now() = 0;
};

// The clock state. counter must be set before the first reading.
struct DemoClock {
  MillisecondCounter* counter = nullptr;
  std::uint32_t lastTime = 0;     // counter value at the previous reading
  std::uint32_t accumulated = 0;  // sum of all differences folded in by clockTicks
};

// Milliseconds since the previous reading (unsigned, correct across the counter's wrap).
std::uint32_t clockDelta(DemoClock& clock);

// Folds clockDelta into accumulated and returns accumulated div (1000 div rate); rate is 1..1000.
std::uint32_t clockTicks(DemoClock& clock, std::uint32_t rate);

// Takes a reading and drops it, so the next clockDelta counts from now; accumulated is kept.
void clockStart(DemoClock& clock);

}  // namespace marovel::core
