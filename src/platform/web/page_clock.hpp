// page_clock.hpp: the browser's millisecond counter and blocking sleep.
// The counter is performance.now(); the sleep hands control back to the page for that long
// (the program is built with ASYNCIFY, so the start-up's pause and the music's fade keep their
// blocking form and the page stays responsive).
#pragma once

#include <cstdint>

#include "core/clock.hpp"
#include "core/seams.hpp"

namespace marovel::web {

// performance.now() in milliseconds, wrapping at 2^32.
class PageCounter final : public core::MillisecondCounter {
 public:
  std::uint32_t now() override;
};

// Sleeps by yielding to the page's event loop.
class PageSleeper final : public core::Sleeper {
 public:
  void sleepMilliseconds(std::uint32_t ms) override;
};

// performance.now() in microseconds: the time base of the music's sync ring.
std::int64_t pageMicros();

}  // namespace marovel::web
