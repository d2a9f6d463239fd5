// system_timer.hpp: the real millisecond counter and blocking sleep, on SDL's timer.
#pragma once

#include "core/clock.hpp"
#include "core/seams.hpp"

namespace marovel::sdl {

// Milliseconds since SDL started, wrapping at 2^32 like the system counter it stands for.
class SystemCounter final : public core::MillisecondCounter {
 public:
  std::uint32_t now() override;
};

// Sleeps the calling thread.
class SystemSleeper final : public core::Sleeper {
 public:
  void sleepMilliseconds(std::uint32_t ms) override;
};

}  // namespace marovel::sdl
