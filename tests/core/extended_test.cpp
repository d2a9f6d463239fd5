// SoftExtended against the hardware: every exact operation, bit for bit, on the awkward values
// and on large random sets; the rules that are easy to get wrong, spelled out.
#include "core/extended.hpp"
#include "core/extended_native.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>

#include "cases.hpp"
#include "native.hpp"
#include "table.hpp"

#if defined(MAROVEL_HAVE_QUADMATH)
#include <quadmath.h>
#endif

// These hold SoftExtended against the hardware's x87 long double. Where the frame path itself
// uses SoftExtended (no x87 format to compare with), the table check of tools/xtables and the
// golden frames hold it to the x87 results recorded on x86-64.
#if !defined(MAROVEL_SOFT_EXTENDED)

namespace marovel::core {
namespace {

using xtables::Op;

std::string hex(SoftExtended x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04x:%016llx", x.signExponent(),
                static_cast<unsigned long long>(x.significand()));
  return text;
}

// Every exact operation of `cases` against the native result; reports the first few misses.
void expectExactOperationsMatch(const std::vector<xtables::Arguments>& cases) {
  int misses = 0;
  long checked = 0;
  for (const xtables::Arguments& c : cases) {
    if (!xtables::opIsExact(c.op)) continue;
    ++checked;
    const xtables::Value native = xtables::nativeResult(c.op, c.a, c.b);
    const xtables::Value mine = xtables::softResult(c.op, c.a, c.b);
    if (native == mine) continue;
    if (++misses <= 10)
      ADD_FAILURE() << xtables::formatCase({c.op, c.a, c.b, native}) << " but SoftExtended gives "
                    << xtables::formatCase({c.op, c.a, c.b, mine});
  }
  EXPECT_EQ(misses, 0) << "of " << checked << " cases";
  EXPECT_GT(checked, 0);
}

TEST(SoftExtended, AwkwardValuesGiveTheHardwareBitsInEveryExactOperation) {
  ASSERT_TRUE(xtables::haveNativeExtended());
  expectExactOperationsMatch(xtables::awkwardCases());
}

TEST(SoftExtended, RandomValuesGiveTheHardwareBitsInEveryExactOperation) {
  expectExactOperationsMatch(xtables::randomCases(0x5EED, 40000));
}

TEST(SoftExtended, NeighboursOfRoundingBoundariesGiveTheHardwareBits) {
  // a few ulps either side of the float and double ties and of the integer halves, through the
  // conversions, floor, trunc and lround
  std::vector<xtables::Arguments> cases;
  for (long double centre :
       {1.0L + 0x1p-24L, 1.0L + 0x1p-53L, 0x1p24L + 0.5L, 2147483647.5L, -2147483648.5L, 4294967295.5L,
        0x1p63L - 0.5L, -0x1p63L - 1.0L, 0x1p-126L, 0x1p-1022L, 0x1p128L - 0x1p103L, 3.1415927L}) {
    long double up = centre, down = centre;
    for (int i = 0; i < 4; ++i) {
      for (long double v : {up, down}) {
        const SoftExtended s = softFromNative(v);
        for (Op op : {Op::kToFloat, Op::kToDouble, Op::kToInt32, Op::kToInt64, Op::kToUint32, Op::kFloor,
                      Op::kTrunc, Op::kLround, Op::kSqrt})
          cases.push_back({op, xtables::valueOf(s), {}});
      }
      up = std::nextafter(up, std::numeric_limits<long double>::infinity());
      down = std::nextafter(down, -std::numeric_limits<long double>::infinity());
    }
  }
  expectExactOperationsMatch(cases);
}

struct NamedCase {
  const char* what;
  SoftExtended got;
  SoftExtended expected;
};

TEST(SoftExtended, SpecialResultsFollowTheX87Rules) {
  const SoftExtended inf = softFromNative(std::numeric_limits<long double>::infinity());
  const SoftExtended one(1);
  const SoftExtended zero(0);
  const SoftExtended indefinite = SoftExtended::fromBits(0xFFFF, 0xC000000000000000ull);
  const SoftExtended quiet = SoftExtended::fromBits(0x7FFF, 0xC000000000000123ull);
  const SoftExtended signalling = SoftExtended::fromBits(0x7FFF, 0x8000000000000123ull);
  const NamedCase table[] = {
      {"x - x is +0", one - one, zero},
      {"-0 + -0 is -0", -zero + -zero, -zero},
      {"inf - inf is the real indefinite", inf - inf, indefinite},
      {"0 * inf is the real indefinite", zero * inf, indefinite},
      {"0 / 0 is the real indefinite", zero / zero, indefinite},
      {"1 / -0 is -inf", one / -zero, -inf},
      {"sqrt(-1) is the real indefinite", sqrt(-one), indefinite},
      {"sqrt(-0) is -0", sqrt(-zero), -zero},
      {"a signalling NaN comes out quiet", signalling + one, quiet},
      {"fmod(x, 0) is the real indefinite", fmod(one, zero), indefinite},
      {"fmod(-0, 1) is -0", fmod(-zero, one), -zero},
      {"floor(-0.5) is -1", floor(SoftExtended(-0.5)), -one},
      {"trunc(-0.5) is -0", trunc(SoftExtended(-0.5)), -zero},
      {"the smallest subnormal halved rounds to 0", SoftExtended::fromBits(0, 1) / SoftExtended(2), zero},
      {"three halves of it round to two (even)", SoftExtended::fromBits(0, 3) / SoftExtended(2),
       SoftExtended::fromBits(0, 2)},
  };
  for (const NamedCase& c : table) EXPECT_EQ(hex(c.got), hex(c.expected)) << c.what;
}

TEST(SoftExtended, ComparisonsTreatNaNAsUnorderedAndZerosAsEqual) {
  const SoftExtended nan = SoftExtended::fromBits(0x7FFF, 0xC000000000000000ull);
  const SoftExtended zero(0), one(1);
  EXPECT_FALSE(nan == nan);
  EXPECT_FALSE(nan < one || nan > one || nan <= one || nan >= one);
  EXPECT_TRUE(nan != nan);
  EXPECT_TRUE(zero == -zero);
  EXPECT_TRUE(-one < zero && zero < one && SoftExtended::fromBits(0, 1) > zero);
  EXPECT_TRUE(SoftExtended(-2) < SoftExtended(-1.5));
}

TEST(SoftExtended, OutOfRangeConversionsGiveTheIntegerIndefinite) {
  struct IntegerCase {
    double value;
    std::int32_t to32;
    std::int64_t to64;
    std::uint32_t toUnsigned;
  };
  const IntegerCase table[] = {
      {2147483648.0, INT32_MIN, 2147483648, 0x80000000u},
      {-2147483649.0, INT32_MIN, -2147483649, 0x7FFFFFFFu},
      {4294967296.5, INT32_MIN, 4294967296, 0},
      {-1.5, -1, -1, 0xFFFFFFFFu},
      {0x1p63, INT32_MIN, INT64_MIN, 0},
      {-0x1p63, INT32_MIN, INT64_MIN, 0},
      {1e300, INT32_MIN, INT64_MIN, 0},
      {std::numeric_limits<double>::quiet_NaN(), INT32_MIN, INT64_MIN, 0},
  };
  for (const IntegerCase& c : table) {
    const SoftExtended x(c.value);
    EXPECT_EQ(static_cast<std::int32_t>(x), c.to32) << c.value;
    EXPECT_EQ(static_cast<std::int64_t>(x), c.to64) << c.value;
    EXPECT_EQ(static_cast<std::uint32_t>(x), c.toUnsigned) << c.value;
  }
}

#if defined(MAROVEL_HAVE_QUADMATH)
// The browser build reads its long double literals (binary128 there) through fromBinary128Bits:
// the ones the frame path writes must come out as the x87 literals do.
TEST(SoftExtended, Binary128LiteralsRoundToTheExtendedLiterals) {
  // every decimal long double literal the sources write, and a few far-off ones
  for (const char* literal : {"0.0015625",
                              "0.00208335",
                              "0.002",
                              "0.005",
                              "0.007",
                              "0.0101",
                              "0.015",
                              "0.018",
                              "0.01",
                              "0.021",
                              "0.022",
                              "0.025",
                              "0.02",
                              "0.031",
                              "0.032",
                              "0.035",
                              "0.0401",
                              "0.041",
                              "0.042",
                              "0.045",
                              "0.04",
                              "0.07",
                              "0.08",
                              "0.1",
                              "0.5",
                              "0.7",
                              "0.8",
                              "0.9",
                              "1.01",
                              "1.23",
                              "1.63",
                              "1.778",
                              "1.81",
                              "150.804",
                              "179.5",
                              "199.5",
                              "4.4",
                              "2147483649",
                              "20479.9991",
                              "-0.0",
                              "1e-4940",
                              "1e4000",
                              "0.7071067811865475244008443621048490"}) {
    const __float128 wide = strtoflt128(literal, nullptr);
    std::uint64_t words[2];
    std::memcpy(words, &wide, sizeof words);
    EXPECT_EQ(hex(SoftExtended::fromBinary128Bits(words[1], words[0])),
              hex(softFromNative(std::strtold(literal, nullptr))))
        << literal;
  }
}

// The rounding of a binary128 pattern at the places where it carries or ties, against the
// hardware's own conversion of the same value.
TEST(SoftExtended, Binary128PatternsRoundAsTheHardwareConverts) {
  constexpr std::uint64_t kHalf = 1ull << 48, kRest = (1ull << 49) - 1, kTop48 = 0xFFFFFFFFFFFFull;
  struct Pattern {
    std::uint64_t high, low;
  };
  std::vector<Pattern> patterns = {
      {0x3FFF000000000000ull, kHalf},                 // 1 + half an ulp: tie, stays even
      {0x3FFF000000000000ull, (1ull << 49) | kHalf},  // odd last bit: tie rounds up
      {0x3FFF000000000000ull, kHalf + 1},             // just above the tie
      {0x3FFF000000000000ull, kHalf - 1},             // just below
      {0x3FFF000000000000ull | kTop48, ~0ull},        // all ones: carries into the next binade
      {0xBFFF000000000000ull | kTop48, ~0ull},        // the same, negative
      {0x7FFE000000000000ull | kTop48, ~0ull},        // the largest finite rounds to infinity
      {0x0000000000000000ull | kTop48, ~0ull},        // the largest subnormal becomes normal
      {0x0000000000000000ull, kHalf},                 // the smallest subnormal half: tie to zero
      {0x0000000000000000ull, kHalf + 1},             // above it: the smallest subnormal
      {0x8000000000000000ull, 3ull << 48},            // negative tie, odd: rounds up in magnitude
      {0x7FFF000000000000ull, 0},                     // infinity
      {0xFFFF800000000000ull, 0},                     // a quiet NaN
      {0x7FFF000000000000ull, kRest},                 // a NaN with only dropped payload bits
  };
  std::mt19937_64 random(0xB128);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t high = random();
    // ties and near-ties in the dropped bits, at random exponents
    const std::uint64_t rest = i % 4 == 0 ? kHalf : i % 4 == 1 ? kHalf - 1 : random() & kRest;
    patterns.push_back({high, (random() & ~kRest) | rest});
  }
  for (const Pattern& p : patterns) {
    const std::uint64_t words[2] = {p.low, p.high};
    __float128 wide;
    std::memcpy(&wide, words, sizeof wide);
    const auto narrow = static_cast<long double>(wide);
    const SoftExtended mine = SoftExtended::fromBinary128Bits(p.high, p.low);
    if (mine.isNaN()) {
      EXPECT_TRUE(std::isnan(narrow));
      continue;
    }
    ASSERT_EQ(hex(mine), hex(softFromNative(narrow))) << std::hex << p.high << ":" << p.low;
  }
  static_assert(SoftExtended::fromBinary128Bits(0x3FFF000000000000ull, 0).significand() == 1ull << 63);
}
#endif

TEST(SoftExtended, EveryIntegerTypeConvertsExactly) {
  EXPECT_EQ(hex(SoftExtended(short{-7})), hex(softFromNative(-7.0L)));
  EXPECT_EQ(hex(SoftExtended(-123456789012L)), hex(softFromNative(-123456789012.0L)));
  EXPECT_EQ(hex(SoftExtended(static_cast<unsigned short>(65535))), hex(softFromNative(65535.0L)));
  EXPECT_EQ(hex(SoftExtended(4294967295u)), hex(softFromNative(4294967295.0L)));
  EXPECT_EQ(hex(SoftExtended(INT64_MIN)), hex(softFromNative(-0x1p63L)));
}

TEST(SoftExtended, TheFramePathAliasIsTheHardwareTypeHere) {
  static_assert(std::is_same_v<Extended, long double>);
  EXPECT_EQ(extmath::sin(0.5L), std::sin(0.5L));
  EXPECT_EQ(extmath::lround(-2.5L), -3);
}

}  // namespace
}  // namespace marovel::core

#endif  // !MAROVEL_SOFT_EXTENDED
