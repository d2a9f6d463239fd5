// SoftExtended's inline forms (normal operands worked out in 64-bit words) against its general
// forms, bit for bit: random operands at the exponents the frame path meets and at the ends of the
// range, and the cases where the word arithmetic turns a corner (carries, cancellation, exponents
// 63 and 64 apart, quotients and products on a tie, results that leave the normal range).
// This holds on every platform, with or without an x87 to compare with.
#include "core/extended.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace marovel::core {
namespace {

constexpr std::uint64_t kTop = SoftExtended::kIntegerBit;
constexpr int kBias = SoftExtended::kExponentBias;

struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
};

std::string hex(SoftExtended x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04x:%016llx", x.signExponent(),
                static_cast<unsigned long long>(x.significand()));
  return text;
}

bool same(SoftExtended a, SoftExtended b) {
  return a.signExponent() == b.signExponent() && a.significand() == b.significand();
}

// A normal value with its biased exponent in [low, high]; now and then a short significand (ties)
// or one of all ones (carries).
SoftExtended randomNormal(Random& r, int low, int high) {
  const auto e = static_cast<std::uint16_t>(low + r.below(high - low + 1));
  std::uint64_t m = r.next() | kTop;
  const int shape = r.below(8);
  if (shape == 0) m &= ~((1ull << r.below(64)) - 1);
  if (shape == 1) m |= (1ull << r.below(64)) - 1;
  return SoftExtended::fromBits(
      static_cast<std::uint16_t>(e | (r.below(2) != 0 ? SoftExtended::kSignBit : 0)), m);
}

// b near a: the same exponent or one apart, the significand a few units off (cancellation).
SoftExtended near(Random& r, SoftExtended a) {
  const int e = a.biasedExponent() + r.below(3) - 1;
  const std::uint64_t m = (a.significand() + static_cast<std::uint64_t>(r.below(9)) - 4) | kTop;
  return SoftExtended::fromBits(
      static_cast<std::uint16_t>(e | (r.below(2) != 0 ? SoftExtended::kSignBit : 0)), m);
}

struct Range {
  const char* name;
  int low, high;
};

// The exponent spans the operands are drawn from: the frame path's values, everything normal,
// and the two ends, where products and quotients leave the normal range.
constexpr Range kRanges[] = {
    {"frame values", kBias - 40, kBias + 40},
    {"all normal", 1, 0x7FFE},
    {"near the smallest", 1, 200},
    {"near the largest", 0x7FFE - 200, 0x7FFE},
};

class SoftExtendedWords : public ::testing::TestWithParam<Range> {};

TEST_P(SoftExtendedWords, OperationsGiveTheGeneralFormsBits) {
  const Range range = GetParam();
  Random r{0xC0FFEEull + static_cast<std::uint64_t>(range.low)};
  int misses = 0;
  const auto expectSame = [&](const char* op, SoftExtended a, SoftExtended b, SoftExtended got,
                              SoftExtended want) {
    if (!same(got, want) && ++misses <= 10)
      ADD_FAILURE() << hex(a) << ' ' << op << ' ' << hex(b) << " = " << hex(got)
                    << ", the general form gives " << hex(want);
  };
  for (int i = 0; i < 200000; ++i) {
    const SoftExtended a = randomNormal(r, range.low, range.high);
    SoftExtended b;
    switch (r.below(4)) {
      case 0:
        b = near(r, a);
        break;
      case 1: {  // 60 to 66 places apart, where the sum turns to its sticky bit
        const int e = a.biasedExponent() - 60 - r.below(7);
        b = e >= 1 ? SoftExtended::fromBits(static_cast<std::uint16_t>(e), r.next() | kTop) : a;
        break;
      }
      default:
        b = randomNormal(r, range.low, range.high);
    }
    expectSame("+", a, b, a + b, SoftExtended::addReference(a, b, false));
    expectSame("-", a, b, a - b, SoftExtended::addReference(a, b, true));
    expectSame("*", a, b, a * b, SoftExtended::multiplyReference(a, b));
    expectSame("/", a, b, a / b, SoftExtended::divideReference(a, b));
    const auto order = a <=> b, wanted = SoftExtended::compareReference(a, b);
    if (order != wanted && ++misses <= 10) ADD_FAILURE() << hex(a) << " <=> " << hex(b) << " differs";
  }
  EXPECT_EQ(misses, 0);
}

INSTANTIATE_TEST_SUITE_P(Ranges, SoftExtendedWords, ::testing::ValuesIn(kRanges), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name) c = c == ' ' ? '_' : c;
  return name;
});

TEST(SoftExtendedWords, ZerosAndSpecialOperandsGiveTheGeneralFormsBits) {
  const SoftExtended special[] = {
      SoftExtended(),
      -SoftExtended(),
      SoftExtended(1),
      SoftExtended(-3),
      SoftExtended(0.1),
      SoftExtended::fromBits(0, 1),                                    // the smallest subnormal
      SoftExtended::fromBits(0, kTop),                                 // a pseudo-denormal
      SoftExtended::fromBits(1, kTop),                                 // the smallest normal
      SoftExtended::fromBits(0x7FFE, ~0ull),                           // the largest finite
      SoftExtended::fromBits(0x7FFF, kTop),                            // infinity
      SoftExtended::fromBits(0xFFFF, kTop | SoftExtended::kQuietBit),  // the real indefinite
      SoftExtended::fromBits(0x7FFF, kTop | 1),                        // a signalling NaN
      SoftExtended::fromBits(0x4000, 1ull << 62),                      // an unnormal
  };
  for (SoftExtended a : special) {
    for (SoftExtended b : special) {
      EXPECT_TRUE(same(a + b, SoftExtended::addReference(a, b, false))) << hex(a) << " + " << hex(b);
      EXPECT_TRUE(same(a - b, SoftExtended::addReference(a, b, true))) << hex(a) << " - " << hex(b);
      EXPECT_TRUE(same(a * b, SoftExtended::multiplyReference(a, b))) << hex(a) << " * " << hex(b);
      EXPECT_TRUE(same(a / b, SoftExtended::divideReference(a, b))) << hex(a) << " / " << hex(b);
      EXPECT_TRUE((a <=> b) == SoftExtended::compareReference(a, b)) << hex(a) << " <=> " << hex(b);
    }
  }
}

TEST(SoftExtendedWords, ConversionsGiveTheGeneralFormsBits) {
  Random r{0xF10A7};
  const auto bitsOf = [](auto v) {
    std::uint64_t bits = 0;
    __builtin_memcpy(&bits, &v, sizeof v);
    return bits;
  };
  int misses = 0;
  for (int i = 0; i < 400000; ++i) {
    // from float and double: every kind of bit pattern
    const auto f = __builtin_bit_cast(float, static_cast<std::uint32_t>(r.next()));
    const auto d = __builtin_bit_cast(double, r.next());
    misses += !same(SoftExtended(f), SoftExtended::fromFloatReference(f));
    misses += !same(SoftExtended(d), SoftExtended::fromDoubleReference(d));
    const auto n = static_cast<std::int64_t>(r.next() >> r.below(64));
    const std::int64_t signedN = r.below(2) != 0 ? -n : n;
    misses += !same(SoftExtended(signedN), SoftExtended::fromInt64Reference(signedN));
    // to float, double and the integers: around their ranges and the ties
    const int centre = r.below(4);
    const int e = centre == 0   ? kBias - 130 + r.below(260)
                  : centre == 1 ? kBias - 1026 + r.below(2052)
                  : centre == 2 ? kBias - 2 + r.below(68)
                                : 1 + r.below(0x7FFE);
    std::uint64_t m = r.next() | kTop;
    if (r.below(4) == 0) m &= ~((1ull << r.below(64)) - 1);
    if (r.below(8) == 0) m |= (1ull << r.below(64)) - 1;
    const SoftExtended x =
        SoftExtended::fromBits(static_cast<std::uint16_t>(e | (r.below(2) != 0 ? 0x8000 : 0)), m);
    misses += bitsOf(static_cast<float>(x)) != bitsOf(SoftExtended::toFloatReference(x));
    misses += bitsOf(static_cast<double>(x)) != bitsOf(SoftExtended::toDoubleReference(x));
    misses += static_cast<std::int32_t>(x) != SoftExtended::toInt32Reference(x);
    misses += static_cast<std::int64_t>(x) != SoftExtended::toInt64Reference(x);
    if (misses > 0) {
      ADD_FAILURE() << "first miss near " << hex(x) << " / float bits " << bitsOf(f) << " / double bits "
                    << bitsOf(d) << " / integer " << signedN;
      break;
    }
  }
  EXPECT_EQ(misses, 0);
}

TEST(SoftExtendedWords, ProductsByHalvesAreTheWholeProducts) {
  Random r{0x4A1F};
  for (int i = 0; i < 100000; ++i) {
    std::uint64_t a = r.next() >> r.below(64), b = r.next() >> r.below(64);
    if (i < 4) a = b = ~0ull >> i;  // the largest carries
    std::uint64_t high, low;
    soft_words::multiplyByHalves(a, b, high, low);
    const unsigned __int128 whole = static_cast<unsigned __int128>(a) * b;
    ASSERT_EQ(high, static_cast<std::uint64_t>(whole >> 64)) << a << " * " << b;
    ASSERT_EQ(low, static_cast<std::uint64_t>(whole)) << a << " * " << b;
  }
}

TEST(SoftExtendedWords, DivisionOnTiesAndCarries) {
  // Quotients that land exactly on a half (3 / 2^64-ish patterns), and ones that round up into
  // the next binade.
  struct Case {
    std::uint64_t x, y;
  };
  const Case cases[] = {
      {kTop | 1, kTop},
      {kTop, kTop | 1},
      {~0ull, kTop},
      {kTop, ~0ull},
      {~0ull, ~0ull - 1},
      {kTop | 3, kTop | 2},
      {0xC000000000000001ull, 0x8000000000000002ull},
      {~0ull, 0xFFFFFFFF00000001ull},
  };
  for (const Case& c : cases) {
    for (int shift : {0, 1, 63}) {
      const SoftExtended a = SoftExtended::fromBits(kBias, c.x),
                         b = SoftExtended::fromBits(static_cast<std::uint16_t>(kBias + shift), c.y);
      EXPECT_TRUE(same(a / b, SoftExtended::divideReference(a, b))) << hex(a) << " / " << hex(b);
      EXPECT_TRUE(same(b / a, SoftExtended::divideReference(b, a))) << hex(b) << " / " << hex(a);
      EXPECT_TRUE(same(a * b, SoftExtended::multiplyReference(a, b))) << hex(a) << " * " << hex(b);
      EXPECT_TRUE(same(a - b, SoftExtended::addReference(a, b, true))) << hex(a) << " - " << hex(b);
    }
  }
}

}  // namespace
}  // namespace marovel::core
