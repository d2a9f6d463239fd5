// Rounding rules of the shared conversion helpers.
#include "core/exact.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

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

TEST(ConversionRules, InlineFormsMatchThePlainFormsNearEveryBoundary) {
  // halves, values a few ulps either side of integers and halves, and the int32 edges
  std::vector<long double> values;
  for (long double base : {0.0L, 1.0L, 2.0L, 3.0L, 20479.0L, 65535.0L, 1048576.0L, 2147483646.0L}) {
    for (long double off : {0.0L, 0.5L}) {
      for (long double sign : {1.0L, -1.0L}) {
        long double v = sign * (base + off);
        values.push_back(v);
        long double up = v, down = v;
        for (int i = 0; i < 3; ++i) {
          up = std::nextafter(up, 1e30L);
          down = std::nextafter(down, -1e30L);
          values.push_back(up);
          values.push_back(down);
        }
      }
    }
  }
  for (long double v : {2147483647.5L, -2147483648.5L, -2147483648.49L, 2147483647.49L, 1e30L, -1e30L}) values.push_back(v);
  for (long double v : values) {
    EXPECT_EQ(floorToInt(v), floorToIntReference(v)) << static_cast<double>(v);
    EXPECT_EQ(roundHalfEven(v), roundHalfEvenReference(v)) << static_cast<double>(v);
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
