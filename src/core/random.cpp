// random.cpp: the three-stream generator and its re-seeding rule.
#include "core/random.hpp"

#include "core/exact.hpp"

namespace marovel::core {

namespace {

constexpr std::uint32_t kStepModulus = 1000003;
constexpr std::uint32_t kStepMultiplier = 998;
constexpr std::uint32_t kSeedModulus = 500009;
constexpr std::uint32_t kSeedMultiplier = 706;
constexpr std::uint32_t kState2Modulus = 600011;
constexpr std::uint32_t kState2Multiplier = 774;
constexpr std::uint32_t kState3Modulus = 765241;
constexpr std::uint32_t kState3Multiplier = 871;
constexpr std::uint32_t kInitStepRange = 65000;

void reinitialise(RandomGenerator& random) {
  random.randomSeed %= kStepModulus;
  // A seed of 1000003 or more now differs from lastSeed, so the first randomStep re-initialises
  // once more from the reduced seed before its own step; the states are overwritten below anyway.
  const std::uint32_t a = randomStep(random, kInitStepRange);
  const std::uint32_t b = randomStep(random, kInitStepRange);
  random.randomState2 = (a * b) % kState2Modulus;
  const std::uint32_t g = randomStep(random, kInitStepRange);
  const std::uint32_t h = randomStep(random, kInitStepRange);
  random.randomState3 = (g * h) % kState3Modulus;
}

void reseedCheck(RandomGenerator& random) {
  if (random.needsInit || random.randomSeed != random.lastSeed) {
    random.needsInit = false;
    random.lastSeed = random.randomSeed;
    reinitialise(random);
  }
}

}  // namespace

std::uint32_t randomStep(RandomGenerator& random, std::uint32_t l) {
  reseedCheck(random);
  random.randomSeed = ((random.randomSeed + 1u) * kStepMultiplier) % kStepModulus;
  random.lastSeed = random.randomSeed;
  return l == 0 ? 0 : random.randomSeed % l;
}

Extended randomFraction(RandomGenerator& random) {
  reseedCheck(random);
  random.randomSeed = ((random.randomSeed + 1u) * kSeedMultiplier) % kSeedModulus;
  random.lastSeed = random.randomSeed;
  random.randomState2 = ((random.randomState2 + 1u) * kState2Multiplier) % kState2Modulus;
  random.randomState3 = ((random.randomState3 + 1u) * kState3Multiplier) % kState3Modulus;
  // Each quotient and each partial sum rounded to a 64-bit significand, left to right.
  const Extended sum = static_cast<Extended>(random.randomSeed) / kSeedModulus +
                          static_cast<Extended>(random.randomState2) / kState2Modulus +
                          static_cast<Extended>(random.randomState3) / kState3Modulus;
  // sum lies in [0, 3), so its whole part is the nearest whole number, or one less when that lies
  // above it (std::trunc would switch the x87 rounding mode there and back); the subtraction is exact.
  Extended whole = exact_detail::nearestWhole(sum);
  if (whole > sum) whole -= 1.0L;
  return sum - whole;
}

std::int32_t randomBelow(RandomGenerator& random, std::int32_t n) {
  const Extended y = randomFraction(random) * static_cast<Extended>(n);
  return truncToInt(y);
}

}  // namespace marovel::core
