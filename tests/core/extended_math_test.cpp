// SoftExtended's sin, cos, tan, asin and atan2: correctly rounded (held to the binary128 library,
// rounded once), within one ulp of the C library's long double functions, and equal to them
// wherever the result is fixed by the special cases.
#include "core/extended.hpp"
#include "core/extended_native.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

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
using xtables::Value;

// The distance between two finite extended values in ulps of the first (0 when equal).
long double ulps(SoftExtended a, SoftExtended b) {
  const long double x = nativeFromSoft(a), y = nativeFromSoft(b);
  if (x == y) return 0;
  const int exponent = std::ilogb(x);
  return std::fabs(x - y) / std::ldexp(1.0L, (exponent < -16382 ? -16382 : exponent) - 63);
}

const Op kFunctions[] = {Op::kSin, Op::kCos, Op::kTan, Op::kAsin, Op::kAtan2};

TEST(ExtendedMath, SpecialArgumentsGiveTheLibraryBits) {
  // zeros, infinities, NaNs, the ends of asin's domain and the smallest arguments, where the
  // results are fixed by the rules rather than by rounding
  const Value specials[] = {
      {0, 0},
      {0x8000, 0},
      {0x7FFF, 1ull << 63},
      {0xFFFF, 1ull << 63},
      {0x7FFF, 0xC000000000000001ull},
      {0xFFFF, 0xC000000000000000ull},
      {0x7FFF, 0x8000000000000001ull},
      {0, 1},
      {0x8000, 1},
      {1, 1ull << 63},
      {0x3000, 0x8123456789ABCDEFull},
      {0xB000, 0x8123456789ABCDEFull},
      {0x7FFE, ~0ull},
      {0xFFFE, ~0ull},
  };
  int misses = 0;
  for (Op op : kFunctions)
    for (const Value& a : specials)
      for (const Value& b : specials) {
        if (xtables::opArity(op) == 1 && &b != &specials[0]) continue;
        const Value native = xtables::nativeResult(op, a, b), mine = xtables::softResult(op, a, b);
        if (!(native == mine) && ++misses <= 10)
          ADD_FAILURE() << xtables::formatCase({op, a, b, native}) << " but SoftExtended gives "
                        << xtables::formatCase({op, a, b, mine});
      }
  // asin at and just past the ends of its domain
  for (const Value& a : {Value{0x3FFF, 1ull << 63}, Value{0xBFFF, 1ull << 63},
                         Value{0x3FFF, (1ull << 63) | 1}, Value{0xBFFF, (1ull << 63) | 1}}) {
    const Value native = xtables::nativeResult(Op::kAsin, a, {}),
                mine = xtables::softResult(Op::kAsin, a, {});
    EXPECT_EQ(xtables::formatCase({Op::kAsin, a, {}, mine}), xtables::formatCase({Op::kAsin, a, {}, native}));
  }
  EXPECT_EQ(misses, 0);
}

TEST(ExtendedMath, RandomArgumentsStayWithinOneUlpOfTheLibrary) {
  // Counts of the arguments where the library's result and the correctly rounded one part; the
  // library is not correctly rounded, so some do, by one ulp at most.
  const std::vector<xtables::Arguments> cases = xtables::randomCases(0xA7A2, 20000);
  long checked[5] = {}, differing[5] = {};
  for (const xtables::Arguments& c : cases) {
    int f = -1;
    for (int i = 0; i < 5; ++i)
      if (kFunctions[i] == c.op) f = i;
    if (f < 0) continue;
    const SoftExtended native = xtables::extendedOf(xtables::nativeResult(c.op, c.a, c.b));
    const SoftExtended mine = xtables::extendedOf(xtables::softResult(c.op, c.a, c.b));
    ++checked[f];
    if (native.signExponent() == mine.signExponent() && native.significand() == mine.significand()) continue;
    ++differing[f];
    ASSERT_FALSE(native.isNaN() || mine.isNaN())
        << xtables::formatCase({c.op, c.a, c.b, xtables::valueOf(native)});
    EXPECT_LE(ulps(native, mine), 1.0L) << xtables::formatCase({c.op, c.a, c.b, xtables::valueOf(native)});
  }
  for (int f = 0; f < 5; ++f) {
    std::cout << "  " << xtables::opName(kFunctions[f]) << ": " << differing[f] << " of " << checked[f]
              << " random arguments differ from the library by one ulp\n";
    EXPECT_GT(checked[f], 0);
  }
}

#if defined(MAROVEL_HAVE_QUADMATH)
// The binary128 library's result rounded once to 64 bits; false when it lies too near a
// rounding boundary of the extended format to decide (its own error is about 2^-112).
bool roundedReference(Op op, SoftExtended a, SoftExtended b, SoftExtended& out) {
  const auto wide = [](SoftExtended x) {
    // exact: 64 significant bits fit in 113
    const long double v = nativeFromSoft(x);
    return static_cast<__float128>(v);
  };
  __float128 r = 0;
  switch (op) {
    case Op::kSin:
      r = sinq(wide(a));
      break;
    case Op::kCos:
      r = cosq(wide(a));
      break;
    case Op::kTan:
      r = tanq(wide(a));
      break;
    case Op::kAsin:
      r = asinq(wide(a));
      break;
    case Op::kAtan2:
      r = atan2q(wide(a), wide(b));
      break;
    default:
      return false;
  }
  if (isnanq(r) || isinfq(r)) return false;
  std::uint64_t words[2];
  std::memcpy(words, &r, sizeof words);
  // the 49 fraction bits below the 64-bit significand: undecidable within a few units of half
  const std::uint64_t dropped = words[0] & ((1ull << 49) - 1);
  const std::uint64_t half = 1ull << 48;
  if ((dropped > half ? dropped - half : half - dropped) < 1024) return false;
  if (((words[1] >> 48) & 0x7FFF) < 64) return false;  // subnormal results: not compared here
  out = SoftExtended::fromBinary128Bits(words[1], words[0]);
  return true;
}

TEST(ExtendedMath, RandomArgumentsAreCorrectlyRounded) {
  const std::vector<xtables::Arguments> cases = xtables::randomCases(0xC0DE, 20000);
  long checked = 0;
  int misses = 0;
  for (const xtables::Arguments& c : cases) {
    const SoftExtended a = xtables::extendedOf(c.a), b = xtables::extendedOf(c.b);
    if (a.isNaN() || b.isNaN() || a.isInfinite() || b.isInfinite()) continue;
    SoftExtended expected;
    if (!roundedReference(c.op, a, b, expected)) continue;
    ++checked;
    const Value mine = xtables::softResult(c.op, c.a, c.b);
    if (!(mine == xtables::valueOf(expected)) && ++misses <= 10)
      ADD_FAILURE() << xtables::formatCase({c.op, c.a, c.b, xtables::valueOf(expected)})
                    << " but SoftExtended gives " << xtables::formatCase({c.op, c.a, c.b, mine});
  }
  EXPECT_EQ(misses, 0);
  EXPECT_GT(checked, 80000);
}
#endif

TEST(ExtendedMath, HugeArgumentsAgreeWithTheLibraryToAnUlp) {
  // the library reduces huge arguments exactly; a reduction that lost bits would miss by far more
  for (std::uint16_t e = 0x4040; e < 0x7FFF; e += 0x101)
    for (std::uint64_t m :
         {0x8000000000000000ull, 0xC90FDAA22168C235ull, 0xFFFFFFFFFFFFFFFFull, 0xA2F9836E4E441529ull}) {
      const SoftExtended x = SoftExtended::fromBits(e, m);
      const Value v = xtables::valueOf(x);
      for (Op op : {Op::kSin, Op::kCos, Op::kTan})
        EXPECT_LE(ulps(xtables::extendedOf(xtables::nativeResult(op, v, {})),
                       xtables::extendedOf(xtables::softResult(op, v, {}))),
                  1.0L)
            << xtables::formatCase({op, v, {}, xtables::nativeResult(op, v, {})});
    }
}

}  // namespace
}  // namespace marovel::core

#endif  // !MAROVEL_SOFT_EXTENDED
