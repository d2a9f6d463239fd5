// The elementary functions of the extended type are correctly rounded: held to MPFR where the
// build has it, and everywhere to the hard cases MPFR wrote into tests/core/extended_hard_cases.txt.
// The 128-bit evaluation, the wide one it falls back to and the frame path's extmath:: all give
// the same bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "cases.hpp"
#include "core/extended.hpp"
#include "core/extended_exact.hpp"
#include "core/extended_fast.hpp"
#include "core/extended_native.hpp"
#include "table.hpp"
#include "test_paths.hpp"

#if defined(MAROVEL_HAVE_MPFR)
#include <mpfr.h>
#endif

namespace marovel::core {
namespace {

using extmath::Function;
using xtables::Op;
using xtables::Value;

const char* const kHardCasesPath = MAROVEL_SOURCE_DIR "/tests/core/extended_hard_cases.txt";

constexpr Function kFunctions[] = {Function::kSin, Function::kCos, Function::kTan, Function::kAsin,
                                   Function::kAtan2};

// The table operation of each function, in the order of extmath::Function.
constexpr Op kOps[] = {Op::kSin, Op::kCos, Op::kTan, Op::kAsin, Op::kAtan2};

Op opOf(Function f) { return kOps[static_cast<int>(f)]; }

// The function of a table operation (sin for any other).
Function functionOf(Op op) {
  for (Function f : kFunctions)
    if (opOf(f) == op) return f;
  return Function::kSin;
}

bool sameBits(SoftExtended a, SoftExtended b) {
  return a.signExponent() == b.signExponent() && a.significand() == b.significand();
}

std::string describe(Function f, SoftExtended a, SoftExtended b, SoftExtended result) {
  return xtables::formatCase({opOf(f), xtables::valueOf(a), xtables::valueOf(b), xtables::valueOf(result)});
}

// The software function itself (the 128-bit evaluation with its fallback).
SoftExtended soft(Function f, SoftExtended a, SoftExtended b) {
  switch (f) {
    case Function::kSin:
      return sin(a);
    case Function::kCos:
      return cos(a);
    case Function::kTan:
      return tan(a);
    case Function::kAsin:
      return asin(a);
    case Function::kAtan2:
      return atan2(a, b);
  }
  return {};
}

// The frame path's function, through whichever type Extended is.
SoftExtended framePath(Function f, SoftExtended a, SoftExtended b) {
  const auto extended = [](SoftExtended v) -> Extended {
#if defined(MAROVEL_SOFT_EXTENDED)
    return v;
#else
    return nativeFromSoft(v);
#endif
  };
  const auto back = [](Extended x) -> SoftExtended {
#if defined(MAROVEL_SOFT_EXTENDED)
    return x;
#else
    return softFromNative(x);
#endif
  };
  switch (f) {
    case Function::kSin:
      return back(extmath::sin(extended(a)));
    case Function::kCos:
      return back(extmath::cos(extended(a)));
    case Function::kTan:
      return back(extmath::tan(extended(a)));
    case Function::kAsin:
      return back(extmath::asin(extended(a)));
    case Function::kAtan2:
      return back(extmath::atan2(extended(a), extended(b)));
  }
  return {};
}

// Whether the wide evaluation takes these arguments (finite, past the special cases).
bool ordinaryArguments(Function f, SoftExtended a, SoftExtended b) {
  const auto finite = [](SoftExtended v) { return !v.isNaN() && !v.isInfinite(); };
  if (!finite(a) || a.isZero()) return false;
  if (f == Function::kAtan2) return finite(b) && !b.isZero();
  if (f == Function::kAsin) return SoftExtended(-1) <= a && a <= SoftExtended(1);
  return true;
}

struct Arguments {
  Function f;
  SoftExtended a, b;
};

// A little generator of its own, so the cases are the same on every platform.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A uniform double in [lo, hi).
  double uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(next() >> 11) * 0x1p-53;
  }
  // An extended value with a random 64-bit significand and an exponent in [low, high).
  SoftExtended extended(int low, int high) {
    const auto exponent = static_cast<std::uint16_t>(
        SoftExtended::kExponentBias + low + static_cast<int>(next() % static_cast<unsigned>(high - low)));
    const auto sign = static_cast<std::uint16_t>((next() & 1) != 0 ? SoftExtended::kSignBit : 0);
    return SoftExtended::fromBits(sign | exponent, next() | SoftExtended::kIntegerBit);
  }
};

// The kinds of argument the scenes pass (floats and doubles of a few thousand at most), and the
// kinds that stress the reduction and the rounding: any 64-bit significand, huge and tiny values.
SoftExtended randomArgument(Random& random, Function f) {
  const std::uint64_t kind = random.next() % 5;
  if (f == Function::kAsin) {
    switch (kind) {
      case 0:
        return SoftExtended(static_cast<float>(random.uniform(-1, 1)));
      case 1:
        return SoftExtended(random.uniform(-1, 1));
      case 2:  // near the ends of the domain
        return SoftExtended(1) - random.extended(-64, -1);
      case 3:
        return random.extended(-80, -1);
      default:
        return random.extended(-16000, -1);
    }
  }
  switch (kind) {
    case 0:
      return SoftExtended(static_cast<float>(random.uniform(-1e4, 1e4)));
    case 1:
      return SoftExtended(random.uniform(-1e4, 1e4));
    case 2:
      return random.extended(-8, 14);
    case 3:
      return random.extended(-200, 200);
    default:
      return random.extended(-16382, 16384);
  }
}

std::vector<Arguments> randomCases(std::uint64_t seed, int perFunction) {
  Random random{seed};
  std::vector<Arguments> cases;
  for (Function f : kFunctions)
    for (int i = 0; i < perFunction; ++i) {
      const SoftExtended a = randomArgument(random, f);
      const SoftExtended b = f == Function::kAtan2 ? randomArgument(random, f) : SoftExtended();
      cases.push_back({f, a, b});
    }
  return cases;
}

// How many random cases per function: MAROVEL_EXACT_CASES, or a number that runs in seconds
// (a twentieth of it under an emulator).
int randomCaseCount(int fallback) {
  const char* text = std::getenv("MAROVEL_EXACT_CASES");
  if (text != nullptr) return std::atoi(text);
#if defined(MAROVEL_TEST_CROSS_BUILD)
  return fallback / 20;
#else
  return fallback;
#endif
}

TEST(ExtendedExact, EveryEvaluationAndTheFramePathAgree) {
  // The 128-bit evaluation with its fallback, the frame path's extmath:: and the 512-bit
  // evaluation's nearest value give the same bits (the last could only differ on a case the
  // exact fallback settles at 1,024 bits).
  for (const Arguments& c : randomCases(0x5EED, randomCaseCount(2000) / 10 + 1)) {
    const SoftExtended mine = soft(c.f, c.a, c.b);
    ASSERT_TRUE(sameBits(mine, framePath(c.f, c.a, c.b))) << describe(c.f, c.a, c.b, mine);
    if (!ordinaryArguments(c.f, c.a, c.b)) continue;
    const SoftExtended wide = extended_exact::nearestAt(8, c.f, c.a, c.b);
    ASSERT_TRUE(sameBits(mine, wide))
        << describe(c.f, c.a, c.b, mine) << " but 512 bits give " << describe(c.f, c.a, c.b, wide);
    ASSERT_TRUE(sameBits(mine, extended_exact::exactly(c.f, c.a, c.b))) << describe(c.f, c.a, c.b, mine);
  }
}

#if !defined(MAROVEL_SOFT_EXTENDED)
long double nativeOf(SoftExtended v) { return nativeFromSoft(v); }
SoftExtended softOf(long double x) { return softFromNative(x); }

// The hardware's fast evaluation of f, or false where it declines.
bool fastParts(Function f, SoftExtended a, SoftExtended b, long double& high, long double& low,
               long double& bound) {
  switch (f) {
    case Function::kSin:
    case Function::kCos:
      return extended_fast::sineOrCosineParts(nativeOf(a), f == Function::kCos, high, low, bound);
    case Function::kAsin:
      return extended_fast::arcsineParts(nativeOf(a), high, low, bound);
    case Function::kAtan2:
      return extended_fast::arctangent2Parts(nativeOf(a), nativeOf(b), high, low, bound);
    default:
      return false;
  }
}

bool fast(Function f, SoftExtended a, SoftExtended b, long double& out) {
  switch (f) {
    case Function::kSin:
    case Function::kCos:
      return extended_fast::sineOrCosine(nativeOf(a), f == Function::kCos, out);
    case Function::kAsin:
      return extended_fast::arcsine(nativeOf(a), out);
    case Function::kAtan2:
      return extended_fast::arctangent2(nativeOf(a), nativeOf(b), out);
    default:
      return false;
  }
}

TEST(ExtendedExact, TheHardwaresFastPathsGiveThePlainFormsBits) {
  // Wherever a fast evaluation decides, it gives the software function's bits; it declines the
  // arguments outside its range and about one in a hundred near a rounding boundary.
  long decided[5] = {}, taken[5] = {};
  for (const Arguments& c : randomCases(0xFA57, randomCaseCount(200000) / 2)) {
    long double high, low, bound, out;
    const int i = static_cast<int>(c.f);
    if (!fastParts(c.f, c.a, c.b, high, low, bound)) continue;
    ++taken[i];
    if (!fast(c.f, c.a, c.b, out)) continue;
    ++decided[i];
    const SoftExtended plain = soft(c.f, c.a, c.b);
    ASSERT_TRUE(sameBits(softOf(out), plain)) << describe(c.f, c.a, c.b, plain) << " but the fast path gives "
                                              << describe(c.f, c.a, c.b, softOf(out));
  }
  for (Function f : {Function::kSin, Function::kCos, Function::kAsin, Function::kAtan2}) {
    const int i = static_cast<int>(f);
    std::cout << "  " << xtables::opName(opOf(f)) << ": the fast path decided " << decided[i] << " of the "
              << taken[i] << " arguments in its range\n";
    EXPECT_GT(decided[i], taken[i] * 97 / 100);
  }
}
#endif

// The hard cases: one line each in xtables' table format, the result the correctly rounded one.
std::vector<xtables::Case> readHardCases() {
  std::ifstream in(kHardCasesPath);
  std::vector<xtables::Case> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    xtables::Case c{};
    if (!xtables::parseCase(line, c)) {
      ADD_FAILURE() << kHardCasesPath << ": malformed line: " << line;
      continue;
    }
    cases.push_back(c);
  }
  return cases;
}

TEST(ExtendedExact, HardCasesGiveTheirCorrectlyRoundedResults) {
  const std::vector<xtables::Case> cases = readHardCases();
  ASSERT_FALSE(cases.empty()) << "no cases in " << kHardCasesPath;
  int misses = 0;
  for (const xtables::Case& c : cases) {
    const Function f = functionOf(c.op);
    const SoftExtended a = xtables::extendedOf(c.a), b = xtables::extendedOf(c.b);
    const SoftExtended expected = xtables::extendedOf(c.result);
    const SoftExtended mine = soft(f, a, b), frame = framePath(f, a, b);
    if ((!sameBits(mine, expected) || !sameBits(frame, expected)) && ++misses <= 10)
      ADD_FAILURE() << "expected " << xtables::formatCase(c) << "\n  software gives "
                    << describe(f, a, b, mine) << "\n  frame path gives " << describe(f, a, b, frame);
  }
  EXPECT_EQ(misses, 0) << "of " << cases.size() << " hard cases";
}

#if defined(MAROVEL_HAVE_MPFR)

// f(x) or atan2(x, y) into r, MPFR's rounding of it at r's precision; the ternary value.
int mpfrApply(Function f, mpfr_t r, mpfr_t x, mpfr_t y) {
  switch (f) {
    case Function::kSin:
      return mpfr_sin(r, x, MPFR_RNDN);
    case Function::kCos:
      return mpfr_cos(r, x, MPFR_RNDN);
    case Function::kTan:
      return mpfr_tan(r, x, MPFR_RNDN);
    case Function::kAsin:
      return mpfr_asin(r, x, MPFR_RNDN);
    case Function::kAtan2:
      return mpfr_atan2(r, x, y, MPFR_RNDN);
  }
  return 0;
}

// MPFR's correctly rounded result in the x87 format: 64-bit precision, the format's exponent range
// with its subnormals, nearest even.
class Reference {
 public:
  Reference() {
    mpfr_init2(x_, 64);
    mpfr_init2(y_, 64);
    mpfr_init2(r_, 64);
  }
  ~Reference() { mpfr_clears(x_, y_, r_, static_cast<mpfr_ptr>(nullptr)); }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  SoftExtended operator()(Function f, SoftExtended a, SoftExtended b) {
    const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
    set(x_, a);
    set(y_, b);
    // x87: the smallest subnormal is 2^-16445 = 0.1b * 2^-16444, the largest value below 2^16384
    mpfr_set_emin(-16444);
    mpfr_set_emax(16384);
    int inexact = 0;
    inexact = mpfrApply(f, r_, x_, y_);
    inexact = mpfr_check_range(r_, inexact, MPFR_RNDN);
    mpfr_subnormalize(r_, inexact, MPFR_RNDN);
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    return get(r_);
  }

  static void set(mpfr_t v, SoftExtended x) {
    if (x.isNaN()) {
      mpfr_set_nan(v);
      return;
    }
    const int sign = x.signBit() ? -1 : 1;
    if (x.isInfinite()) {
      mpfr_set_inf(v, sign);
      return;
    }
    if (x.isZero()) {
      mpfr_set_zero(v, sign);
      return;
    }
    const int biased = x.biasedExponent() == 0 ? 1 : x.biasedExponent();
    mpfr_set_uj_2exp(v, x.significand(), biased - SoftExtended::kExponentBias - 63, MPFR_RNDN);  // exact
    if (sign < 0) mpfr_neg(v, v, MPFR_RNDN);
  }

  static SoftExtended get(mpfr_t v) {
    const std::uint16_t sign = mpfr_signbit(v) ? SoftExtended::kSignBit : 0;
    if (mpfr_nan_p(v)) return SoftExtended::fromBits(0x7FFF, 0xC000000000000000ull);
    if (mpfr_inf_p(v)) return SoftExtended::fromBits(sign | 0x7FFF, SoftExtended::kIntegerBit);
    if (mpfr_zero_p(v)) return SoftExtended::fromBits(sign, 0);
    // v = 0.1xxx * 2^e: the 64-bit significand and the biased exponent e - 1 + 16383
    mpz_t z;
    mpz_init(z);
    const mpfr_exp_t e = mpfr_get_z_2exp(z, v);  // v = z * 2^e, z of 64 bits
    mpz_abs(z, z);
    std::uint64_t significand = 0;
    mpz_export(&significand, nullptr, -1, sizeof significand, 0, 0, z);
    mpz_clear(z);
    int biased = static_cast<int>(e) + 63 + SoftExtended::kExponentBias;
    if (biased <= 0) {  // subnormal: exponent field 0 stands for 1 with no integer bit
      significand >>= 1 - biased;
      biased = 0;
    }
    return SoftExtended::fromBits(static_cast<std::uint16_t>(sign | biased), significand);
  }

 private:
  mpfr_t x_, y_, r_;
};

TEST(ExtendedExact, RandomArgumentsAreCorrectlyRoundedAgainstMpfr) {
  // A million per function with `make exact-million`; a quick sample otherwise.
  Reference reference;
  const int perFunction = randomCaseCount(200000);
  long misses[5] = {}, checked[5] = {};
  for (const Arguments& c : randomCases(0xC0DE, perFunction)) {
    const int index = static_cast<int>(c.f);
    const SoftExtended expected = reference(c.f, c.a, c.b);
    const SoftExtended mine = soft(c.f, c.a, c.b);
    ++checked[index];
    if (expected.isNaN() && mine.isNaN()) continue;
    if (!sameBits(mine, expected) && ++misses[index] <= 5)
      ADD_FAILURE() << "MPFR gives " << describe(c.f, c.a, c.b, expected) << "\n  we give "
                    << describe(c.f, c.a, c.b, mine);
  }
  for (Function f : kFunctions) {
    const int i = static_cast<int>(f);
    std::cout << "  " << xtables::opName(opOf(f)) << ": " << checked[i] << " random arguments, " << misses[i]
              << " not correctly rounded\n";
    EXPECT_EQ(misses[i], 0);
  }
}

TEST(ExtendedExact, TheTablesAwkwardAndRandomRowsAreCorrectlyRoundedAgainstMpfr) {
  // The rows of xtables' default table for the five functions (every awkward value and pair, and
  // its random mix), held to MPFR rather than to the native type.
  Reference reference;
  std::vector<xtables::Arguments> rows = xtables::awkwardCases();
  const std::vector<xtables::Arguments> random =
      xtables::randomCases(0x7AB1E, randomCaseCount(200000) / 50 + 1);
  rows.insert(rows.end(), random.begin(), random.end());
  long checked = 0;
  for (const xtables::Arguments& row : rows) {
    if (std::find(std::begin(kOps), std::end(kOps), row.op) == std::end(kOps)) continue;
    const Function f = functionOf(row.op);
    const SoftExtended a = xtables::extendedOf(row.a), b = xtables::extendedOf(row.b);
    // MPFR knows no x87 encodings that the x87 rejects (unnormals, pseudo-NaNs) or pseudo-
    // denormals: the special-case tests of extended_math_test.cpp hold those.
    const auto encodable = [](SoftExtended v) {
      return (v.biasedExponent() == 0) == ((v.significand() & SoftExtended::kIntegerBit) == 0);
    };
    if (!encodable(a) || (f == Function::kAtan2 && !encodable(b))) continue;
    const SoftExtended expected = reference(f, a, b), mine = soft(f, a, b);
    ++checked;
    if (expected.isNaN() && mine.isNaN()) continue;
    ASSERT_TRUE(sameBits(mine, expected))
        << "MPFR gives " << describe(f, a, b, expected) << "\n  we give " << describe(f, a, b, mine);
  }
  EXPECT_GT(checked, 1000);
}

TEST(ExtendedExact, The128BitEvaluationStaysWellWithinItsBound) {
  // The relative error of the 128-bit evaluation against a 320-bit MPFR value, at most: the
  // rounding test trusts it to 2^-kWideErrorBits, and it keeps eight bits below that.
  double worst[5] = {};
  mpfr_t x, y, exact, mine;
  mpfr_inits2(320, x, y, exact, mine, static_cast<mpfr_ptr>(nullptr));
  for (const Arguments& c : randomCases(0xB0B, randomCaseCount(20000) / 4 + 1)) {
    if (!ordinaryArguments(c.f, c.a, c.b)) continue;
    if (c.f == Function::kAsin && !(fabs(c.a) < SoftExtended(1))) continue;
    Reference::set(x, c.a);
    Reference::set(y, c.b);
    mpfrApply(c.f, exact, x, y);
    const extended_exact::WideValue w = extended_exact::wideEvaluation(c.f, c.a, c.b);
    const std::uint64_t words[2] = {static_cast<std::uint64_t>(w.significand),
                                    static_cast<std::uint64_t>(w.significand >> 64)};
    mpz_t z;
    mpz_init(z);
    mpz_import(z, 2, -1, sizeof words[0], 0, 0, words);
    mpfr_set_z_2exp(mine, z, w.exponent, MPFR_RNDN);  // exact: 128 bits in 320
    mpz_clear(z);
    if (w.negative) mpfr_neg(mine, mine, MPFR_RNDN);
    mpfr_sub(mine, mine, exact, MPFR_RNDN);
    mpfr_div(mine, mine, exact, MPFR_RNDN);
    const double error = std::fabs(mpfr_get_d(mine, MPFR_RNDN));
    double& slot = worst[static_cast<int>(c.f)];
    if (error > slot) slot = error;
    ASSERT_LT(error, std::ldexp(1.0, -extended_exact::kWideErrorBits - 8)) << describe(c.f, c.a, c.b, {});
  }
  mpfr_clears(x, y, exact, mine, static_cast<mpfr_ptr>(nullptr));
  for (Function f : kFunctions)
    std::cout << "  " << xtables::opName(opOf(f)) << ": the 128-bit evaluation's relative error is at most 2^"
              << std::ilogb(worst[static_cast<int>(f)]) << "\n";
}

#if !defined(MAROVEL_SOFT_EXTENDED)
TEST(ExtendedExact, TheHardwaresFastEvaluationsStayWellWithinTheirBounds) {
  // |high + low - f(x)| against MPFR, at most a quarter of the bound the rounding test uses.
  double worst[5] = {};
  mpfr_t x, y, exact, mine, part;
  mpfr_inits2(320, x, y, exact, mine, part, static_cast<mpfr_ptr>(nullptr));
  for (const Arguments& c : randomCases(0xFA58, randomCaseCount(200000) / 4)) {
    long double high, low, bound;
    if (!fastParts(c.f, c.a, c.b, high, low, bound)) continue;
    Reference::set(x, c.a);
    Reference::set(y, c.b);
    mpfrApply(c.f, exact, x, y);
    Reference::set(mine, softOf(high));
    Reference::set(part, softOf(low));
    mpfr_add(mine, mine, part, MPFR_RNDN);  // exact at 320 bits
    mpfr_sub(mine, mine, exact, MPFR_RNDN);
    Reference::set(part, softOf(bound));
    mpfr_div(mine, mine, part, MPFR_RNDN);
    const double share = std::fabs(mpfr_get_d(mine, MPFR_RNDN));
    double& slot = worst[static_cast<int>(c.f)];
    if (share > slot) slot = share;
    ASSERT_LT(share, 0.25) << describe(c.f, c.a, c.b, softOf(high));
  }
  mpfr_clears(x, y, exact, mine, part, static_cast<mpfr_ptr>(nullptr));
  for (Function f : {Function::kSin, Function::kCos, Function::kAsin, Function::kAtan2})
    std::cout << "  " << xtables::opName(opOf(f)) << ": the fast path's error is at most "
              << worst[static_cast<int>(f)] << " of its bound\n";
}
#endif

TEST(ExtendedExact, TheWideEvaluationsAreCorrectlyRoundedAgainstMpfr) {
  // The fallback's own evaluations, called directly (the 128-bit one rarely hands them a case).
  Reference reference;
  for (const Arguments& c : randomCases(0xFA11, randomCaseCount(20000) / 20 + 1)) {
    if (!ordinaryArguments(c.f, c.a, c.b)) continue;
    const SoftExtended expected = reference(c.f, c.a, c.b);
    for (int words : {4, 8, 16})
      ASSERT_TRUE(sameBits(extended_exact::nearestAt(words, c.f, c.a, c.b), expected))
          << words * 64 << " bits; MPFR gives " << describe(c.f, c.a, c.b, expected);
    ASSERT_TRUE(sameBits(extended_exact::exactly(c.f, c.a, c.b), expected))
        << describe(c.f, c.a, c.b, expected);
  }
}

// How far past the 64-bit significand the exact value lies from a rounding boundary, in ulps
// (0.5 is as far as it gets): from a 256-bit evaluation.
double distanceToBoundary(Function f, SoftExtended a, SoftExtended b) {
  mpfr_t x, y, r;
  mpfr_inits2(256, x, y, r, static_cast<mpfr_ptr>(nullptr));
  Reference::set(x, a);
  Reference::set(y, b);
  mpfrApply(f, r, x, y);
  double distance = 0.5;
  if (mpfr_regular_p(r)) {
    // the fraction of an ulp below the 64-bit significand: r * 2^(64 - e) mod 1
    mpfr_abs(r, r, MPFR_RNDN);
    mpfr_mul_2si(r, r, 64 - mpfr_get_exp(r), MPFR_RNDN);
    mpfr_frac(r, r, MPFR_RNDN);
    const double fraction = mpfr_get_d(r, MPFR_RNDN);
    distance = fraction > 0.5 ? fraction - 0.5 : 0.5 - fraction;
  }
  mpfr_clears(x, y, r, static_cast<mpfr_ptr>(nullptr));
  return distance;
}

// The arguments of the hard cases: the random arguments nearest a rounding boundary out of many,
// pi's multiples as floats, doubles and extended values, huge and tiny ones, asin's ends and
// atan2's extreme ratios.
std::vector<Arguments> hardArguments() {
  std::vector<Arguments> out;
  Random random{0x4A4D};
  constexpr int kSearched = 400000, kKept = 60;
  for (Function f : kFunctions) {
    std::vector<std::pair<double, Arguments>> nearest;
    for (int i = 0; i < kSearched; ++i) {
      const SoftExtended a = randomArgument(random, f);
      const SoftExtended b = f == Function::kAtan2 ? randomArgument(random, f) : SoftExtended();
      if (!ordinaryArguments(f, a, b)) continue;
      nearest.push_back({distanceToBoundary(f, a, b), {f, a, b}});
      if (nearest.size() >= 4 * kKept) {
        std::sort(nearest.begin(), nearest.end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
        nearest.resize(kKept);
      }
    }
    std::sort(nearest.begin(), nearest.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (int i = 0; i < kKept && i < static_cast<int>(nearest.size()); ++i) out.push_back(nearest[i].second);
  }
  // multiples of pi/2 and pi/4 rounded to float, double and extended, and their neighbours
  mpfr_t v;
  mpfr_init2(v, 256);
  for (int k = 1; k <= 64; ++k) {
    for (int quarter : {0, 1}) {
      mpfr_const_pi(v, MPFR_RNDN);
      mpfr_mul_si(v, v, quarter != 0 ? 2 * k - 1 : k, MPFR_RNDN);
      mpfr_div_2si(v, v, quarter != 0 ? 2 : 1, MPFR_RNDN);
      const float asFloat = mpfr_get_flt(v, MPFR_RNDN);
      const double asDouble = mpfr_get_d(v, MPFR_RNDN);
      mpfr_t e;
      mpfr_init2(e, 64);
      mpfr_set(e, v, MPFR_RNDN);
      const SoftExtended asExtended = Reference::get(e);
      mpfr_clear(e);
      for (Function f : {Function::kSin, Function::kCos, Function::kTan})
        for (SoftExtended a :
             {SoftExtended(asFloat), SoftExtended(asDouble), asExtended,
              SoftExtended::fromBits(asExtended.signExponent(), asExtended.significand() + 1),
              -SoftExtended(asFloat)})
          out.push_back({f, a, SoftExtended()});
    }
  }
  mpfr_clear(v);
  for (Function f : {Function::kSin, Function::kCos, Function::kTan}) {
    for (int i = 0; i < 40; ++i) out.push_back({f, random.extended(16000, 16384), SoftExtended()});
    for (int i = 0; i < 10; ++i) out.push_back({f, random.extended(-16382, -16300), SoftExtended()});
    for (int i = 0; i < 5; ++i)
      out.push_back({f, SoftExtended::fromBits(0, random.next() >> 1), SoftExtended()});
    for (int i = 0; i < 10; ++i) out.push_back({f, random.extended(-40, -20), SoftExtended()});
    out.push_back({f, SoftExtended::fromBits(0x7FFE, ~0ull), SoftExtended()});
    out.push_back({f, SoftExtended(3.1415927f), SoftExtended()});
  }
  for (int i = 0; i < 30; ++i) {
    out.push_back({Function::kAsin, SoftExtended(1) - random.extended(-66, -40), SoftExtended()});
    out.push_back({Function::kAsin, random.extended(-36, -30), SoftExtended()});
    out.push_back({Function::kAtan2, random.extended(-16382, -16300), random.extended(0, 200)});
    out.push_back({Function::kAtan2, random.extended(-200, 16000), random.extended(-16382, -16000)});
    out.push_back({Function::kAtan2, random.extended(-10, 10), -random.extended(-10, 10)});
  }
  return out;
}

TEST(ExtendedExact, TheHardCasesFileHoldsMpfrsResults) {
  // The checked-in results are MPFR's; MAROVEL_WRITE_HARD_CASES=1 searches the arguments anew
  // (a few minutes) and writes the file.
  if (std::getenv("MAROVEL_WRITE_HARD_CASES") != nullptr) {
    Reference reference;
    std::ofstream out(kHardCasesPath);
    out << "# The elementary functions' hard cases: arguments whose results lie nearest a rounding\n"
           "# boundary out of many, multiples of pi, huge and tiny arguments, asin's ends, atan2's\n"
           "# extreme ratios; each with MPFR's correctly rounded result. Written by test_core with\n"
           "# MAROVEL_WRITE_HARD_CASES=1 (ExtendedExact.TheHardCasesFileHoldsMpfrsResults).\n";
    for (const Arguments& c : hardArguments())
      out << describe(c.f, c.a, c.b, reference(c.f, c.a, c.b)) << "\n";
    ASSERT_TRUE(out.good()) << "could not write " << kHardCasesPath;
  }
  Reference reference;
  for (const xtables::Case& c : readHardCases()) {
    const Function f = functionOf(c.op);
    const SoftExtended expected = reference(f, xtables::extendedOf(c.a), xtables::extendedOf(c.b));
    EXPECT_EQ(xtables::formatCase(c),
              describe(f, xtables::extendedOf(c.a), xtables::extendedOf(c.b), expected));
  }
}

#endif  // MAROVEL_HAVE_MPFR

}  // namespace
}  // namespace marovel::core
