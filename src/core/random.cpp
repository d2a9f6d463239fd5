// random.cpp: the three-stream generator and its re-seeding rule.
#include "core/random.hpp"

#include <cmath>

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

namespace {

// Advances the three streams for one fraction.
void advanceStreams(RandomGenerator& random) {
  reseedCheck(random);
  random.randomSeed = ((random.randomSeed + 1u) * kSeedMultiplier) % kSeedModulus;
  random.lastSeed = random.randomSeed;
  random.randomState2 = ((random.randomState2 + 1u) * kState2Multiplier) % kState2Modulus;
  random.randomState3 = ((random.randomState3 + 1u) * kState3Multiplier) % kState3Modulus;
}

// The fraction of the streams' present values.
Extended fractionOfStreams(const RandomGenerator& random) {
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

// randomBelow's value in double, when it is provably the extended one. Each stream's value times
// the double nearest 1 / modulus lies within 2^-52 of the exact quotient (two roundings of a value
// below 1), and the two sums below 3 add at most 2^-53 + 2^-52, so the double sum S lies within
// 2^-49.5 of the exact sum; the extended sum lies within 2^-61.5 of it. When S - 2^-49 and
// S + 2^-49 have the same whole part w, so does the extended sum, and the two fractions (each
// taken exactly) differ by less than 2^-49. The products with n then differ by less than
// |n| * (2^-49 + 2^-53 + 2^-64) < |n| * 2^-48, and when both ends of that interval around the
// double product truncate to the same integer, the extended product does too.
bool belowInDouble(const RandomGenerator& random, std::int32_t n, std::int32_t& out) {
  constexpr double kInverse1 = 1.0 / kSeedModulus;
  constexpr double kInverse2 = 1.0 / kState2Modulus;
  constexpr double kInverse3 = 1.0 / kState3Modulus;
  const double sum = static_cast<double>(random.randomSeed) * kInverse1 +
                     static_cast<double>(random.randomState2) * kInverse2 +
                     static_cast<double>(random.randomState3) * kInverse3;
  constexpr double kSumMargin = 0x1p-49;
  const auto whole = static_cast<std::int32_t>(sum - kSumMargin);  // the sums are never negative
  if (sum - kSumMargin < 0 || static_cast<std::int32_t>(sum + kSumMargin) != whole) return false;
  const double y = (sum - whole) * static_cast<double>(n);
  const double margin = std::fabs(static_cast<double>(n)) * 0x1p-48;
  const auto low = static_cast<std::int64_t>(y - margin);
  if (static_cast<std::int64_t>(y + margin) != low) return false;
  out = static_cast<std::int32_t>(low);  // |y| < |n| + 1, and the extended value truncates to it too
  return true;
}

}  // namespace

Extended randomFraction(RandomGenerator& random) {
  advanceStreams(random);
  return fractionOfStreams(random);
}

std::int32_t randomBelow(RandomGenerator& random, std::int32_t n) {
  advanceStreams(random);
  std::int32_t value;
  if (belowInDouble(random, n, value)) return value;
  return truncToInt(fractionOfStreams(random) * static_cast<Extended>(n));
}

void randomBelowSeries(RandomGenerator& random, std::int32_t n, std::int32_t* out, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    advanceStreams(random);
    std::int32_t value;
    if (!belowInDouble(random, n, value))
      value = truncToInt(fractionOfStreams(random) * static_cast<Extended>(n));
    out[k] = value;
  }
}

std::int32_t randomBelowReference(RandomGenerator& random, std::int32_t n) {
  return truncToInt(randomFraction(random) * static_cast<Extended>(n));
}

}  // namespace marovel::core
