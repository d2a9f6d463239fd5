// random.hpp: the shared pseudo-random generator, three linear congruential streams whose
// normalised values are summed and reduced to their fractional part, in extended precision.
// Assigning randomSeed re-seeds it: the next draw re-initialises the other two streams from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/extended.hpp"

namespace marovel::core {

// The generator state; a fresh instance is the state at program start.
struct RandomGenerator {
  std::uint32_t randomSeed = 0;  // assign to seed; the generator advances it too
  std::uint32_t randomState2 = 0;
  std::uint32_t randomState3 = 0;
  std::uint32_t lastSeed = 0;  // the value the generator itself last left in randomSeed
  bool needsInit = true;
};

// One step of the integer stream (used by the re-initialisation): the new seed mod l, 0 when l is 0.
std::uint32_t randomStep(RandomGenerator& random, std::uint32_t l);

// The next value in [0, 1), in extended precision.
Extended randomFraction(RandomGenerator& random);

// The next integer in 0 .. n - 1 (n >= 1): randomFraction * n truncated toward zero. Computed in
// double where that provably gives the same integer, else in extended precision.
std::int32_t randomBelow(RandomGenerator& random, std::int32_t n);

// randomBelow(random, n) count times, the values into out[0 .. count - 1] in the order drawn; the
// same values and the same state after as the calls one by one.
void randomBelowSeries(RandomGenerator& random, std::int32_t n, std::int32_t* out, std::size_t count);

// randomBelow's plain form, randomFraction * n in extended precision, kept as its reference.
std::int32_t randomBelowReference(RandomGenerator& random, std::int32_t n);

}  // namespace marovel::core
