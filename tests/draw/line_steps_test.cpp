// Line step counts and steps: the integer and double forms against the Extended plain forms.
#include "draw/line_steps.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace marovel::draw {
namespace {

// One length case: a 16.16 offset (dx, dy) and the rounded count of steps expected for it.
struct CountCase {
  const char* name;
  std::int32_t dx, dy;
  std::int32_t expected;
};

class LineStepCountCases : public ::testing::TestWithParam<CountCase> {};

TEST_P(LineStepCountCases, RoundsTheLengthToNearestWithTiesToEven) {
  const CountCase& c = GetParam();
  // The plain form and the fast form must both give the table's count.
  EXPECT_EQ(lineStepCountReference(c.dx, c.dy), c.expected);
  EXPECT_EQ(lineStepCount(c.dx, c.dy), c.expected);
}

constexpr std::int32_t kHalf = 32768;  // half a pixel in 16.16

// Lengths that fall exactly on a half round to the even neighbour: 1.5 pixels gives 2, 2.5 gives
// 2. The longest line is 32768 pixels on both axes, about 46340.95 pixels, which rounds to 46341.
INSTANTIATE_TEST_SUITE_P(
    Table, LineStepCountCases,
    ::testing::Values(CountCase{"zero", 0, 0, 0}, CountCase{"belowHalf", kHalf - 1, 0, 0},
                      CountCase{"halfTiesToZero", kHalf, 0, 0}, CountCase{"aboveHalf", kHalf + 1, 0, 1},
                      CountCase{"oneAndAHalfTiesToTwo", 3 * kHalf, 0, 2},
                      CountCase{"twoAndAHalfTiesToTwo", 0, -5 * kHalf, 2},
                      CountCase{"justBelowTwoAndAHalf", 5 * kHalf - 1, 0, 2},
                      CountCase{"justAboveTwoAndAHalf", 5 * kHalf + 1, 0, 3},
                      // (3, 4, 5) scaled: a length of 2.5 and 7.5 pixels exactly, off the axes
                      CountCase{"diagonalTieDown", 3 * kHalf, 4 * kHalf, 2},
                      CountCase{"diagonalTieUp", -9 * kHalf, 12 * kHalf, 8},
                      CountCase{"longestLine", INT32_MIN, INT32_MIN, 46341},
                      CountCase{"longestMixed", INT32_MAX, INT32_MIN, 46341},
                      CountCase{"fullWidth", 640 * 65536, 0, 640}),
    [](const auto& info) { return std::string(info.param.name); });

// Every half-pixel length k + 1/2 along an axis and on the (3, 4, 5) diagonal, and one unit
// either side, up to the longest lines; then a spread of magnitudes at random.
TEST(LineStepCount, MatchesThePlainFormAtEveryTieAndAtRandom) {
  std::vector<std::pair<std::int32_t, std::int32_t>> cases;
  // An odd h makes h * kHalf an exact half-pixel length. The loop runs until that no longer fits
  // in int32.
  for (std::int64_t h = 1; h * kHalf <= INT32_MAX; h += 2) {
    const auto a = static_cast<std::int32_t>(h * kHalf);
    for (std::int32_t d : {-1, 0, 1}) {
      cases.emplace_back(a + d, 0);
      // The same length pointing the other way, with a perpendicular part of 0 to 6 units from a %
      // 7, so ties are also tried slightly off the axis.
      cases.emplace_back(-a - d, a % 7);
    }
    // When h is a multiple of 5, u = h / 5 * kHalf and (3u, 4u) has length 5u = h * kHalf, a
    // diagonal tie. The first condition checks that 4u still fits in int32.
    if (h * 4 * kHalf / 5 <= INT32_MAX && h % 5 == 0) {
      const auto u = static_cast<std::int32_t>(h / 5 * kHalf);
      for (std::int32_t d : {-1, 0, 1}) cases.emplace_back(3 * u + d, 4 * u);
    }
  }
  std::mt19937 rng(12);
  for (int i = 0; i < 200000; ++i) {
    // Shifting by 0 to 31 bits spreads the magnitudes from the full 32 bits down to single bits,
    // so short and long lines are both tested.
    const int shift = static_cast<int>(rng() % 32);
    const auto dx = static_cast<std::int32_t>(rng()) >> shift;
    const auto dy = static_cast<std::int32_t>(rng()) >> static_cast<int>(rng() % 32);
    cases.emplace_back(dx, dy);
  }
  for (const auto& [dx, dy] : cases) {
    ASSERT_EQ(lineStepCount(dx, dy), lineStepCountReference(dx, dy)) << dx << ", " << dy;
  }
}

TEST(LineStep, TruncatesLikeTheIntegerDivision) {
  const std::int32_t numerators[] = {
      0,         1,          -1,        65535,     -65536,        65537,
      123456789, -987654321, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1};
  // The counts reach 46341, the largest step count the count tests produce.
  std::vector<std::int32_t> counts = {1, 2, 3, 7, 255, 256, 641, 46339, 46340, 46341};
  for (std::int32_t a : numerators) {
    for (std::int32_t n : counts) {
      // whole quotients and their neighbours, where truncation could go either way
      for (std::int64_t m : {std::int64_t{a}, std::int64_t{a} / n * n, std::int64_t{a} / n * n - 1,
                             std::int64_t{a} / n * n + 1}) {
        // For numerators near INT32_MIN or INT32_MAX, a neighbour of the multiple can leave the
        // int32 range, so it is skipped.
        if (m < INT32_MIN || m > INT32_MAX) continue;
        const auto v = static_cast<std::int32_t>(m);
        ASSERT_EQ(lineStep(v, n), lineStepReference(v, n)) << v << " / " << n;
      }
    }
  }
  std::mt19937 rng(34);
  for (int i = 0; i < 200000; ++i) {
    const auto a = static_cast<std::int32_t>(rng()) >> static_cast<int>(rng() % 32);
    // Divisors stay in 1 to 46341, the same range as the step counts.
    const auto n = static_cast<std::int32_t>(1 + rng() % 46341);
    ASSERT_EQ(lineStep(a, n), lineStepReference(a, n)) << a << " / " << n;
  }
}

}  // namespace
}  // namespace marovel::draw
