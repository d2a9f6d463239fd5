// page_clock.cpp: performance.now() and the yielding sleep.
#include "platform/web/page_clock.hpp"

#include <emscripten.h>

#include <cmath>

namespace marovel::web {

// Floors to whole milliseconds, then keeps the low 32 bits of the 64-bit value, so the count wraps
// at 2^32 ms.
std::uint32_t PageCounter::now() {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::floor(emscripten_get_now())));
}

void PageSleeper::sleepMilliseconds(std::uint32_t ms) { emscripten_sleep(ms); }

// Scales before flooring, so 1234.5678 ms becomes 1234567 µs.
std::int64_t pageMicros() { return static_cast<std::int64_t>(std::floor(emscripten_get_now() * 1000.0)); }

}  // namespace marovel::web
