// float_control.cpp (Windows x86-64): Windows starts a process, and every thread made by
// CreateThread or _beginthreadex (SDL's audio thread among them), with the x87 precision control
// at 53 bits (control word 0x027f), which would round every Extended operation to a double's
// significand. The mingw-w64 runtime sets 0x037f before main and in std::thread's threads, but
// nothing does in a thread another library starts. 0x037f is the control word Linux starts every
// thread with.
#include "core/float_control.hpp"

#include <cstdint>

namespace marovel::core {

void holdExtendedPrecision() {
  const std::uint16_t word = 0x037f;
  asm volatile("fldcw %0" : : "m"(word));
}

}  // namespace marovel::core
