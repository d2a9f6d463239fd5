// virtual_clock.hpp: virtual time for the runs that are not paced by a real clock (capture,
// verify, the benchmark, the tests): a counter that reads what its owner set, and a sleeper that
// moves it on.
#pragma once

#include <cstdint>

#include "core/clock.hpp"
#include "core/seams.hpp"

namespace marovel::headless {

// A counter that reads whatever the owner last set.
struct VirtualCounter final : core::MillisecondCounter {
  std::uint32_t value = 0;
  std::uint32_t now() override { return value; }
};

// A sleeper for virtual time: sleeping advances the virtual counter.
class VirtualSleeper final : public core::Sleeper {
 public:
  explicit VirtualSleeper(VirtualCounter& counter) : counter_(counter) {}
  void sleepMilliseconds(std::uint32_t ms) override { counter_.value += ms; }

 private:
  VirtualCounter& counter_;
};

}  // namespace marovel::headless
