// Rounding rules of the shared conversion helpers.
#include "core/exact.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace marovel::core {
namespace {

struct ConversionCase {
  long double value;
  std::int32_t floor, nearest, trunc;
};

class ConversionRules : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionRules, EachRuleGivesItsInteger) {
  const ConversionCase& c = GetParam();
  EXPECT_EQ(floorToInt(c.value), c.floor);
  EXPECT_EQ(roundHalfEven(c.value), c.nearest);
  EXPECT_EQ(truncToInt(c.value), c.trunc);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConversionRules,
    ::testing::Values(ConversionCase{0.0L, 0, 0, 0}, ConversionCase{0.5L, 0, 0, 0},
                      ConversionCase{1.5L, 1, 2, 1}, ConversionCase{2.5L, 2, 2, 2},
                      ConversionCase{-0.5L, -1, 0, 0}, ConversionCase{-1.5L, -2, -2, -1},
                      ConversionCase{-2.5L, -3, -2, -2}, ConversionCase{20479.9991L, 20479, 20480, 20479},
                      ConversionCase{-0.0001L, -1, 0, 0},
                      ConversionCase{2147483647.4L, 2147483647, 2147483647, 2147483647},
                      ConversionCase{-2147483648.0L, INT32_MIN, INT32_MIN, INT32_MIN}));

TEST(ConversionRules, OutOfRangeAndNaNGiveTheIndefiniteValue) {
  for (long double v : {2147483648.0L, -2147483649.0L, 1e30L, std::numeric_limits<long double>::quiet_NaN()}) {
    EXPECT_EQ(floorToInt(v), kIntegerIndefinite);
    EXPECT_EQ(roundHalfEven(v), kIntegerIndefinite);
  }
}

TEST(FloorDivision, RoundsTowardMinusInfinity) {
  EXPECT_EQ(floorDiv(-1, 2), -1);
  EXPECT_EQ(floorDiv(-4, 2), -2);
  EXPECT_EQ(floorDiv(7, 2), 3);
  EXPECT_EQ(floorDiv(7, -2), -4);
}

}  // namespace
}  // namespace marovel::core
