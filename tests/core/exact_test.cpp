// Rounding rules of the shared conversion helpers.
#include "core/exact.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace marovel::core {
namespace {

// One row: an input and the integers that floor, round-half-to-even and truncation must each give.
struct ConversionCase {
  Extended value;
  std::int32_t floor, nearest, trunc;
};

class ConversionRules : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionRules, EachRuleGivesItsInteger) {
  const ConversionCase& c = GetParam();
  EXPECT_EQ(floorToInt(c.value), c.floor);
  EXPECT_EQ(roundHalfEven(c.value), c.nearest);
  EXPECT_EQ(truncToInt(c.value), c.trunc);
}

// Ties go to the even neighbour (0.5 to 0, 1.5 and 2.5 to 2, -2.5 to -2), while floor and trunc
// part on negatives: -1.5 floors to -2 but truncates to -1.
INSTANTIATE_TEST_SUITE_P(Table, ConversionRules,
                         ::testing::Values(ConversionCase{0.0L, 0, 0, 0}, ConversionCase{0.5L, 0, 0, 0},
                                           ConversionCase{1.5L, 1, 2, 1}, ConversionCase{2.5L, 2, 2, 2},
                                           ConversionCase{-0.5L, -1, 0, 0}, ConversionCase{-1.5L, -2, -2, -1},
                                           ConversionCase{-2.5L, -3, -2, -2},
                                           ConversionCase{20479.9991L, 20479, 20480, 20479},
                                           ConversionCase{-0.0001L, -1, 0, 0},
                                           ConversionCase{2147483647.4L, 2147483647, 2147483647, 2147483647},
                                           ConversionCase{-2147483648.0L, INT32_MIN, INT32_MIN, INT32_MIN}));

// 2147483648 is one past INT32_MAX and -2147483649 one below INT32_MIN; these and NaN must give
// kIntegerIndefinite rather than a wrapped value.
TEST(ConversionRules, OutOfRangeAndNaNGiveTheIndefiniteValue) {
  for (Extended v : {Extended(2147483648.0L), Extended(-2147483649.0L), Extended(1e30L),
                     Extended(std::numeric_limits<long double>::quiet_NaN())}) {
    EXPECT_EQ(floorToInt(v), kIntegerIndefinite);
    EXPECT_EQ(roundHalfEven(v), kIntegerIndefinite);
  }
}

// The next value of the extended format after v, toward +infinity (up) or -infinity, for zeros
// and normal values (the cases below hold nothing else).
Extended neighbour(Extended v, bool up) {
#if defined(MAROVEL_SOFT_EXTENDED)
  // Zero steps to the smallest subnormal, exponent field 0 and significand 1, signed by the
  // direction.
  if (v.isZero()) return SoftExtended::fromBits(up ? 0 : SoftExtended::kSignBit, 1);
  std::uint16_t signExponent = v.signExponent();
  std::uint64_t significand = v.significand();
  // Moving away from zero grows the magnitude, so the significand goes up; toward zero it goes
  // down.
  if (up != v.signBit()) {  // away from zero
    // An all-ones significand wraps to 0: the value becomes the integer bit alone at the next
    // exponent, the next power of two.
    if (++significand == 0) {
      significand = SoftExtended::kIntegerBit;
      ++signExponent;
    }
  } else if (significand == SoftExtended::kIntegerBit) {
    significand = ~0ull;
    --signExponent;
  } else {
    --significand;
  }
  return SoftExtended::fromBits(signExponent, significand);
#else
  // 1e30 lies beyond every value stepped here, so it only sets the direction.
  return std::nextafter(v, up ? 1e30L : -1e30L);
#endif
}

// Each base, with and without a half and with both signs, plus three ulp steps each way, holds the
// inline forms to floorToIntReference and roundHalfEvenReference where rounding is most likely to
// part.
TEST(ConversionRules, InlineFormsMatchThePlainFormsNearEveryBoundary) {
  // halves, values a few ulps either side of integers and halves, and the int32 edges
  std::vector<Extended> values;
  for (Extended base : {0.0L, 1.0L, 2.0L, 3.0L, 20479.0L, 65535.0L, 1048576.0L, 2147483646.0L}) {
    for (Extended off : {0.0L, 0.5L}) {
      for (Extended sign : {1.0L, -1.0L}) {
        Extended v = sign * (base + off);
        values.push_back(v);
        Extended up = v, down = v;
        for (int i = 0; i < 3; ++i) {
          up = neighbour(up, true);
          down = neighbour(down, false);
          values.push_back(up);
          values.push_back(down);
        }
      }
    }
  }
  // Ties at the int32 edges split the rules: 2147483647.5 rounds half-even to 2147483648, out of
  // range, while -2147483648.5 rounds to the even -2147483648, in range, though it floors to
  // -2147483649, out of range.
  for (Extended v : {2147483647.5L, -2147483648.5L, -2147483648.49L, 2147483647.49L, 1e30L, -1e30L})
    values.push_back(v);
  for (Extended v : values) {
    EXPECT_EQ(floorToInt(v), floorToIntReference(v)) << static_cast<double>(v);
    EXPECT_EQ(roundHalfEven(v), roundHalfEvenReference(v)) << static_cast<double>(v);
  }
}

// Truncation against the plain trunc, and all three rules at ties, signed zeros, the int32 edges,
// huge values and NaN: the forms that round in the default mode and correct by one give the plain
// forms' integers.
TEST(ConversionRules, TruncationAndTheEdgesMatchThePlainForms) {
  auto truncPlain = [](Extended v) -> std::int32_t {
    const Extended t = extmath::trunc(v);
    // The range test is negated so that NaN, for which both comparisons are false, also yields
    // kIntegerIndefinite.
    if (!(t >= -2147483648.0L && t <= 2147483647.0L)) return kIntegerIndefinite;
    return static_cast<std::int32_t>(t);
  };
  const Extended nan = std::numeric_limits<long double>::quiet_NaN();
  const Extended inf = std::numeric_limits<long double>::infinity();
  const Extended tiny = neighbour(0.0L, true);  // the smallest subnormal
  std::vector<Extended> values = {0.0L,
                                  -0.0L,
                                  nan,
                                  -nan,
                                  inf,
                                  -inf,
                                  1e300L,
                                  -1e300L,
                                  0x1p62L,
                                  -0x1p62L,
                                  0x1p63L,
                                  4294967296.0L,
                                  -4294967296.0L,
                                  4294967295.5L,
                                  -4294967295.5L,
                                  2147483648.0L,
                                  -2147483649.0L,
                                  2147483647.5L,
                                  -2147483648.5L,
                                  -2147483648.0L,
                                  2147483647.0L,
                                  tiny,
                                  -tiny};
  for (Extended base :
       {0.0L, 1.0L, 2.0L, 7.0L, 96.0L, 65535.0L, 8388352.0L, 1073741824.0L, 2147483647.0L, 2147483648.0L}) {
    // Quarter offsets add values that are not ties beside the halves, and each value is joined by
    // one ulp on either side.
    for (Extended off : {0.0L, 0.25L, 0.5L, 0.75L}) {
      for (Extended sign : {1.0L, -1.0L}) {
        const Extended v = sign * (base + off);
        values.push_back(v);
        values.push_back(neighbour(v, true));
        values.push_back(neighbour(v, false));
      }
    }
  }
  for (Extended v : values) {
    EXPECT_EQ(truncToInt(v), truncPlain(v)) << static_cast<double>(v);
    EXPECT_EQ(floorToInt(v), floorToIntReference(v)) << static_cast<double>(v);
    EXPECT_EQ(roundHalfEven(v), roundHalfEvenReference(v)) << static_cast<double>(v);
  }
}

// Floor division differs from C++'s truncating / whenever the signs differ and a remainder is
// left: 7 / -2 is -3 in C++ but -4 here.
TEST(FloorDivision, RoundsTowardMinusInfinity) {
  EXPECT_EQ(floorDiv(-1, 2), -1);
  EXPECT_EQ(floorDiv(-4, 2), -2);
  EXPECT_EQ(floorDiv(7, 2), 3);
  EXPECT_EQ(floorDiv(7, -2), -4);
}

}  // namespace
}  // namespace marovel::core
