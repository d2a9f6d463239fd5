// Path values of the sine patterns, their 16-bit wrap and per-term rounding, and the point rotation.
#include "effects/sine_path.hpp"

#include <gtest/gtest.h>

namespace marovel::effects {
namespace {

// Picks which of sinePathX, sinePathY and sineScreenX a case calls.
enum class Axis { kX, kY, kScreenX };

// Phase t, pattern p, amplitude a, and the expected 16-bit result.
struct PathCase {
  Axis axis;
  std::int16_t t, p, a;
  std::int16_t expected;
};

class SinePathValues : public ::testing::TestWithParam<PathCase> {};

TEST_P(SinePathValues, MatchesTheRoundedTerms) {
  const PathCase& c = GetParam();
  std::int16_t got = 0;
  switch (c.axis) {
    case Axis::kX:
      got = sinePathX(c.t, c.p, c.a);
      break;
    case Axis::kY:
      got = sinePathY(c.t, c.p, c.a);
      break;
    case Axis::kScreenX:
      got = sineScreenX(c.t, c.p, c.a);
      break;
  }
  EXPECT_EQ(got, c.expected);
}

// At phase 0, pattern 1 of sinePathX gives 2a, and sineScreenX gives 2a + 320 for patterns 1 and
// 3: 2 x 80 + 320 = 480.
INSTANTIATE_TEST_SUITE_P(
    Patterns, SinePathValues,
    ::testing::Values(
        // At phase 0 only the cosine term counts.
        PathCase{Axis::kX, 0, 1, 30, 60}, PathCase{Axis::kY, 0, 1, 30, 30},
        PathCase{Axis::kY, 0, 2, 180, 180}, PathCase{Axis::kScreenX, 0, 3, 80, 480},
        // Each term is rounded on its own: -28.40 and -54.22 give -28 + -54, not round(-82.63).
        PathCase{Axis::kX, 112, 1, 30, -82}, PathCase{Axis::kX, 203, 1, 30, 68},
        PathCase{Axis::kX, 210, 1, 30, 53}, PathCase{Axis::kX, 49, 1, 80, 64},
        // The sum is cut to 16 bits: 2 x 20000 = 40000 reads as -25536.
        PathCase{Axis::kX, 0, 1, 20000, -25536},
        PathCase{Axis::kScreenX, 0, 1, 16300, static_cast<std::int16_t>(32600 + 320 - 65536)}));

// Casting 40000 to int16_t keeps its low 16 bits, -25536, and the wrapped phase must give the same
// path values as that negative literal.
TEST(SinePath, PhasePassedAsItsLow16Bits) {
  const std::int16_t wrapped = static_cast<std::int16_t>(40000);
  EXPECT_EQ(wrapped, -25536);
  EXPECT_EQ(sinePathX(wrapped, 1, 30), sinePathX(-25536, 1, 30));
  EXPECT_EQ(sinePathY(wrapped, 2, 180), sinePathY(-25536, 2, 180));
}

// Pattern 0 for X and pattern 12 for Y lie outside the table, and both give 0.
TEST(SinePath, PatternsOutsideTheTableGiveZero) {
  EXPECT_EQ(sinePathX(5, 0, 30), 0);
  EXPECT_EQ(sinePathY(5, 12, 30), 0);
}

// Patterns 5, 10 and 11 give the same X values as 1, 7 and 8 at every phase tried, from -500 to
// 488 in steps of 13.
TEST(SinePath, RepeatedRowsAgree) {
  for (std::int16_t t = -500; t < 500; t += 13) {
    EXPECT_EQ(sinePathX(t, 5, 77), sinePathX(t, 1, 77));
    EXPECT_EQ(sinePathX(t, 10, 77), sinePathX(t, 7, 77));
    EXPECT_EQ(sinePathX(t, 11, 77), sinePathX(t, 8, 77));
  }
}

struct RotateCase {
  std::int32_t x, y, angle;
  std::int32_t rx, ry;
};

class RotatePointValues : public ::testing::TestWithParam<RotateCase> {};

TEST_P(RotatePointValues, TurnsAndSwaps) {
  const RotateCase& c = GetParam();
  const RotatedPoint r = rotatePoint(c.x, c.y, c.angle);
  EXPECT_EQ(r.x, c.rx);
  EXPECT_EQ(r.y, c.ry);
}

// rotatePoint applies x cos - y sin and x sin + y cos, rounds, and returns the two swapped. For
// (1000, 500) at 30 degrees that is 866 - 250 = 616 and 500 + 433 = 933, returned as (933, 616).
// For (707, 707) at 45 degrees the second value, 999.85, rounds to 1000.
INSTANTIATE_TEST_SUITE_P(Angles, RotatePointValues,
                         ::testing::Values(RotateCase{1000, 0, 0, 0, 1000}, RotateCase{1000, 0, 90, 1000, 0},
                                           RotateCase{0, 1000, 90, 0, -1000},
                                           RotateCase{707, 707, 45, 1000, 0},
                                           RotateCase{1000, 500, 30, 933, 616},
                                           RotateCase{-1000, 0, 180, 0, 1000}));

}  // namespace
}  // namespace marovel::effects
