// The seeded generator: its sequences, states and re-seeding rule.
#include "core/random.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

namespace marovel::core {
namespace {

RandomGenerator seeded(std::uint32_t seed) {
  RandomGenerator random;
  random.randomSeed = seed;
  return random;
}

TEST(Random, Seed202ReinitialisesToTheKnownStates) {
  RandomGenerator random = seeded(202);
  const Extended first = randomFraction(random);
  // After the re-initialisation the streams held 372474, 186937 and 275269; one draw advanced each.
  EXPECT_EQ(random.randomSeed, (372475u * 706u) % 500009u);
  EXPECT_EQ(random.randomState2, (186938u * 774u) % 600011u);
  EXPECT_EQ(random.randomState3, (275270u * 871u) % 765241u);
  EXPECT_EQ(random.lastSeed, random.randomSeed);
  EXPECT_NEAR(static_cast<double>(first), 0.384115348113326, 1e-15);
  EXPECT_NEAR(static_cast<double>(randomFraction(random)), 0.781703561083011, 1e-15);
  EXPECT_NEAR(static_cast<double>(randomFraction(random)), 0.795562957394899, 1e-15);
}

struct SequenceCase {
  std::uint32_t seed;
  std::int32_t n;
  std::vector<std::int32_t> expected;
};

class RandomSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(RandomSequence, FreshGeneratorDrawsTheKnownValues) {
  const SequenceCase& c = GetParam();
  RandomGenerator random = seeded(c.seed);
  for (std::size_t i = 0; i < c.expected.size(); ++i)
    EXPECT_EQ(randomBelow(random, c.n), c.expected[i]) << "draw " << i;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSequence,
                         ::testing::Values(SequenceCase{202, 200, {76, 156, 159, 8, 11, 73}},
                                           SequenceCase{303, 65536, {27590}},
                                           SequenceCase{0, 128, {91, 65, 8, 100, 48}}));

TEST(Random, AssigningTheCurrentSeedContinuesTheSequence) {
  RandomGenerator continued = seeded(202);
  RandomGenerator reference = seeded(202);
  for (int i = 0; i < 3; ++i) {
    randomBelow(continued, 1000);
    randomBelow(reference, 1000);
  }
  continued.randomSeed = continued.randomSeed;  // the value the generator last produced
  for (int i = 0; i < 5; ++i) EXPECT_EQ(randomBelow(continued, 1000), randomBelow(reference, 1000));
}

TEST(Random, AssigningANewSeedRestartsFromIt) {
  RandomGenerator random = seeded(303);
  for (int i = 0; i < 10; ++i) randomBelow(random, 7);
  random.randomSeed = 202;
  const std::int32_t expected[] = {76, 156, 159, 8, 11, 73};
  for (std::int32_t value : expected) EXPECT_EQ(randomBelow(random, 200), value);
}

TEST(Random, SeedsBeyondTheModulusReinitialiseTwice) {
  // 1000003 + 202 reduces to 202, which differs from lastSeed: the first step re-initialises once
  // more from 202 and takes its own step, then the outer re-initialisation takes three more.
  RandomGenerator manual = seeded(202);
  const std::uint32_t a = randomStep(manual, 65000);  // nested re-initialisation plus one step
  const std::uint32_t b = randomStep(manual, 65000);
  const std::uint32_t g = randomStep(manual, 65000);
  const std::uint32_t h = randomStep(manual, 65000);
  manual.randomState2 = (a * b) % 600011u;
  manual.randomState3 = (g * h) % 765241u;

  RandomGenerator big = seeded(1000003u + 202u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(randomFraction(big), randomFraction(manual)) << i;
  EXPECT_EQ(big.randomState2, manual.randomState2);
}

TEST(Random, BelowOneIsAlwaysZeroAndFractionsStayInRange) {
  RandomGenerator random = seeded(4242);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(randomBelow(random, 1), 0);
    const Extended f = randomFraction(random);
    ASSERT_GE(f, 0.0L);
    ASSERT_LT(f, 1.0L);
  }
}

// The fraction is the three-quotient sum less its whole part, taken here with std::trunc from the
// states each draw leaves; and randomBelow truncates the fraction times n, here with trunc.
TEST(Random, FractionsAndDrawsMatchThePlainTruncation) {
  for (std::uint32_t seed : {1u, 202u, 4242u, 999999u, 1000003u}) {
    RandomGenerator random = seeded(seed);
    for (int i = 0; i < 20000; ++i) {
      const Extended f = randomFraction(random);
      const Extended sum = Extended(random.randomSeed) / 500009 + Extended(random.randomState2) / 600011 +
                           Extended(random.randomState3) / 765241;
      ASSERT_TRUE(f == sum - extmath::trunc(sum)) << seed << " draw " << i;
      RandomGenerator copy = random;
      const std::int32_t n = (i % 7 == 0) ? -(i % 1000) : i % 1000;
      const Extended y = randomFraction(copy) * Extended(n);
      ASSERT_EQ(randomBelow(random, n), static_cast<std::int32_t>(extmath::trunc(y)))
          << seed << " draw " << i;
    }
  }
}

// The double fast form of randomBelow against its extended-precision plain form, over long runs
// and ranges from 0 and 1 to the whole int32 span, negative ones included; both generators must
// also stay in step.
TEST(Random, BelowMatchesItsPlainFormAcrossRanges) {
  const std::int32_t ranges[] = {0,    1,     2,       3,          7,  12, 64,    255,
                                 1000, 65536, 1 << 20, 2147483647, -1, -5, -1000, -2147483647 - 1};
  for (std::uint32_t seed : {1u, 202u, 500008u, 1000003u, 4000000000u}) {
    RandomGenerator fast = seeded(seed);
    RandomGenerator plain = seeded(seed);
    for (int i = 0; i < 200000; ++i) {
      const std::int32_t n = ranges[i % std::size(ranges)];
      ASSERT_EQ(randomBelow(fast, n), randomBelowReference(plain, n)) << seed << " draw " << i << " n " << n;
    }
    EXPECT_EQ(fast.randomSeed, plain.randomSeed);
    EXPECT_EQ(fast.randomState2, plain.randomState2);
    EXPECT_EQ(fast.randomState3, plain.randomState3);
  }
}

// randomBelowSeries against randomBelow called once per value: the same values and states, for
// series of every length up to 80 with ranges one to the whole int32 span, negative ones and
// zero, from fresh, large and just re-assigned seeds (the series starts with a re-initialisation).
TEST(Random, SeriesMatchesOneDrawAtATime) {
  const std::int32_t ranges[] = {128, 1, 14, 0, 65536, 2147483647, -7, -2147483647 - 1};
  for (std::uint32_t seed : {1u, 202u, 500008u, 1000003u, 4000000000u}) {
    RandomGenerator series = seeded(seed);
    RandomGenerator single = seeded(seed);
    std::int32_t values[80];
    for (int round = 0; round < 400; ++round) {
      const std::int32_t n = ranges[round % std::size(ranges)];
      const auto count = static_cast<std::size_t>(round % 81);
      if (round % 50 == 49) series.randomSeed = single.randomSeed = seed + static_cast<std::uint32_t>(round);
      randomBelowSeries(series, n, values, count);
      for (std::size_t k = 0; k < count; ++k)
        ASSERT_EQ(values[k], randomBelow(single, n)) << seed << " round " << round << " value " << k;
      ASSERT_EQ(series.randomSeed, single.randomSeed);
      ASSERT_EQ(series.randomState2, single.randomState2);
      ASSERT_EQ(series.randomState3, single.randomState3);
      ASSERT_EQ(series.lastSeed, single.lastSeed);
      ASSERT_EQ(series.needsInit, single.needsInit);
    }
  }
}

TEST(Random, StepOfZeroRangeReturnsZero) {
  RandomGenerator random = seeded(5);
  EXPECT_EQ(randomStep(random, 0), 0u);
  EXPECT_EQ(random.randomSeed, random.lastSeed);
}

}  // namespace
}  // namespace marovel::core
