// extended_fast.cpp: sine and cosine on the x87 hardware, with a bound on the error that decides
// the correctly rounded result in all but about one call in a hundred; those go to the software
// evaluation.
//
// The evaluation, with every operation in the x87's 64-bit significand, rounded to nearest (u =
// 2^-64 below is the unit roundoff):
// - Reduction. k is the whole number nearest x 2/pi (|k| < 2^13 for |x| < 2^14), and r = x - k pi/2
//   with pi/2 = P1 + P2 + P3 + (less than 2^-159): P1 and P2 hold 48 bits each, so k P1 and k P2
//   are exact; x - k P1 is exact (both are multiples of x's ulp or of 2^-47, whichever is smaller,
//   and the difference lies below 1); (x - k P1) - k P2 is split exactly into rh + rl; k P3 (below
//   2^-82) rounds by 2^-146 and rl - k P3 by u |rl| <= 2^-128 |r|. So rh + rl is within
//   2^-143 + 2^-127 |r| of r, and |r| <= pi/4 + 2^-60.
// - Table. j is the whole number nearest 64 rh (|j| <= 50) and a = j/64; t = r - a is formed
//   exactly as th + tl (rh - a is exact: both are multiples of rh's ulp or 2^-6 and it lies below
//   2^-7), so |t| <= 2^-7 + 2^-60. sin a and cos a come from the table as pairs high + low
//   within 2^-125.
// - Series. c = cos t - 1 to the t^10 term and s = sin t - t to the t^9 term, from th (the terms
//   left out are below 2^-110 |t|); their own rounding errors are below 2^-61 |c| <= 2^-76 and
//   2^-61 |s| <= 2^-84 |t|; leaving tl out of them costs |th tl| <= 2^-78 in c (added back as
//   -th tl) and below 2^-85 |t| in s.
// - Sum. sin(a + t) = S + C th + [C tl + S c + C s + the tables' low parts], cos(a + t) = C - S th
//   + [-S tl + C c - S s + the low parts]: the leading product is exact (Dekker's product with
//   Veltkamp's split at 32 bits), the leading sum exact (Knuth's two-sum), and the bracket, below
//   2^-13 of the result, is summed in seven roundings of at most u times a partial sum.
// Together the error stays below 2^-74 of the result (the result is at least half the larger of
// S and C t for sine, and at least 0.7 for cosine), plus 2^-142 from the reduction. The bound
// kept, 2^-72 |result| + 2^-140, has a margin of four over that; the tests hold the evaluation to
// MPFR and its results to the software functions over millions of arguments.
#include "core/extended_fast.hpp"

#if !defined(MAROVEL_SOFT_EXTENDED)

#include <cstdint>

#include "core/extended_constants.hpp"
#include "core/extended_exact.hpp"
#include "core/extended_native.hpp"

namespace marovel::core::extended_fast {

namespace {

constexpr int kTableSize = 51;    // j = 0 .. 50
constexpr int kArctangents = 65;  // j = 0 .. 64

// bits * 2^-(weight) for a non-zero 64-bit integer, exactly.
long double scaledWord(std::uint64_t bits, int weight) {
  const int shift = __builtin_clzll(bits);
  const auto biased = static_cast<std::uint16_t>(SoftExtended::kExponentBias + 63 - shift - weight);
  return nativeFromSoft(SoftExtended::fromBits(biased, bits << shift));
}

struct Tables {
  long double halfPi1, halfPi2, halfPi3, twoOverPi;
  long double sineHigh[kTableSize], sineLow[kTableSize], cosineHigh[kTableSize], cosineLow[kTableSize];
  long double arctangentHigh[kArctangents], arctangentLow[kArctangents];  // atan(j/64), j = 0 .. 64
  long double halfPiHigh, halfPiLow;
};

Tables makeTables() {
  using extended_constants::kHalfPi;
  using extended_constants::kTwoOverPi;
  Tables t{};
  // pi/2's bits from the top (weight 2^0): 0..47, 48..95, 96..159
  t.halfPi1 = scaledWord(kHalfPi[0] & ~0xFFFFull, 63);
  t.halfPi2 = scaledWord(((kHalfPi[0] & 0xFFFF) << 32) | (kHalfPi[1] >> 32), 95);
  t.halfPi3 = scaledWord((kHalfPi[1] << 32) | (kHalfPi[2] >> 32), 159);
  t.twoOverPi = scaledWord(kTwoOverPi[0], 64);  // any value near 2/pi serves
  for (int j = 0; j < kTableSize; ++j) {
    const extended_exact::ExtendedPair s = extended_exact::sineOfSixtyFourths(j);
    const extended_exact::ExtendedPair c = extended_exact::cosineOfSixtyFourths(j);
    t.sineHigh[j] = nativeFromSoft(s.high);
    t.sineLow[j] = nativeFromSoft(s.low);
    t.cosineHigh[j] = nativeFromSoft(c.high);
    t.cosineLow[j] = nativeFromSoft(c.low);
  }
  for (int j = 0; j < kArctangents; ++j) {
    const extended_exact::ExtendedPair a = extended_exact::arctangentOfSixtyFourths(j);
    t.arctangentHigh[j] = nativeFromSoft(a.high);
    t.arctangentLow[j] = nativeFromSoft(a.low);
  }
  const extended_exact::ExtendedPair halfPi = extended_exact::halfPiPair();
  t.halfPiHigh = nativeFromSoft(halfPi.high);
  t.halfPiLow = nativeFromSoft(halfPi.low);
  return t;
}

const Tables& tables() {
  static const Tables t = makeTables();
  return t;
}

// The whole number nearest v for |v| < 2^62: past 2^63 the significand holds no fraction.
inline long double nearestWhole(long double v) {
  constexpr long double kShift = 0x1.8p63L;
  return (v + kShift) - kShift;
}

// a + b = s + e exactly.
inline void twoSum(long double a, long double b, long double& s, long double& e) {
  s = a + b;
  const long double bb = s - a;
  e = (a - (s - bb)) + (b - bb);
}

// a b = p + e exactly: each factor split into two halves of 32 bits.
inline void twoProduct(long double a, long double b, long double& p, long double& e) {
  constexpr long double kSplit = 4294967297.0L;  // 2^32 + 1
  p = a * b;
  long double t = kSplit * a;
  const long double ah = t - (t - a), al = a - ah;
  t = kSplit * b;
  const long double bh = t - (t - b), bl = b - bh;
  e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// Half the distance from v to its nearer neighbour (a quarter of v's ulp at a power of two, where
// the neighbour below is nearer).
inline long double halfGap(long double v) {
  const SoftExtended s = softFromNative(v);
  const int biased = s.biasedExponent();
  const int drop = s.significand() == SoftExtended::kIntegerBit ? 65 : 64;
  return scaledWord(1, SoftExtended::kExponentBias - (biased - drop));
}

}  // namespace

bool sineOrCosineParts(long double x, bool cosine, long double& high, long double& low, long double& bound) {
  const long double ax = __builtin_fabsl(x);
  if (!(ax >= 0x1p-20L && ax < 0x1p14L)) return false;  // NaN too
  const Tables& tb = tables();
  const long double k = nearestWhole(x * tb.twoOverPi);
  long double rh, rl;
  twoSum(x - k * tb.halfPi1, -(k * tb.halfPi2), rh, rl);
  rl -= k * tb.halfPi3;
  const long double jf = nearestWhole(rh * 64);
  const int j = static_cast<int>(jf);
  long double th, tl;
  twoSum(rh - jf / 64, rl, th, tl);
  const long double z = th * th;
  const long double c =
      z * (-0.5L + z * (1.0L / 24 + z * (-1.0L / 720 + z * (1.0L / 40320 - z * (1.0L / 3628800))))) - th * tl;
  const long double s = th * z * (-1.0L / 6 + z * (1.0L / 120 + z * (-1.0L / 5040 + z * (1.0L / 362880))));
  const int index = j < 0 ? -j : j;
  const long double sign = j < 0 ? -1.0L : 1.0L;
  const long double sh = sign * tb.sineHigh[index], sl = sign * tb.sineLow[index];
  const long double ch = tb.cosineHigh[index], cl = tb.cosineLow[index];
  // which of sin r, cos r, -sin r, -cos r
  const auto quadrant = static_cast<unsigned>(static_cast<std::int32_t>(k) + (cosine ? 1 : 0)) & 3u;
  long double p, pe, u, ue, rest;
  if ((quadrant & 1u) == 0) {  // sin(a + t) = S + C th + [...]
    twoProduct(ch, th, p, pe);
    twoSum(sh, p, u, ue);
    rest = ue + pe + sl + cl * th + ch * tl + sh * c + ch * s;
  } else {  // cos(a + t) = C - S th + [...]
    twoProduct(-sh, th, p, pe);
    twoSum(ch, p, u, ue);
    rest = ue + pe + cl - sl * th - sh * tl + ch * c - sh * s;
  }
  if ((quadrant & 2u) != 0) {
    u = -u;
    rest = -rest;
  }
  high = u;
  low = rest;
  bound = __builtin_fabsl(u) * 0x1p-72L + 0x1p-140L;
  return true;
}

namespace {

// A value as the unevaluated sum h + l.
struct Pair {
  long double h, l;
};

// a / b for b > 0, within about 2^-120 of the quotient: qh = a.h / b.h rounded, and the rest from
// the remainder a - qh b, whose leading part a.h - qh b.h is exact.
inline Pair divided(Pair a, Pair b) {
  const long double qh = a.h / b.h;
  long double p, pe;
  twoProduct(qh, b.h, p, pe);
  const long double rest = (((a.h - p) - pe) + a.l) - qh * b.l;
  return {qh, rest / b.h};
}

inline bool greater(Pair a, Pair b) { return a.h > b.h || (a.h == b.h && a.l > b.l); }

// atan2 of the magnitudes n and d (n/d within [2^-60, 2^60]), with the signs of y and x: q is
// the smaller over the larger, j the whole number nearest 64 q and
//   atan(q) = atan(j/64) + atan(t), t = (q - j/64) / (1 + q j/64), |t| <= 2^-7,
// the series of atan(t) to the t^13 term (the rest below 2^-102 |t|) from th, and -t^2 tl for
// the part of tl it leaves out. The angle is K + sigma atan(q) with K = 0, pi/2 or pi: q's pair
// is within 2^-120, t's within 2^-118 (its numerator q - j/64 is exact past q's own error), the
// table's within 2^-124, and the bracket summed last (below 2^-20 of the result) rounds seven
// times by at most 2^-64 of a partial sum; the result is at least pi/4 whenever K is not 0. So
// the error stays below 2^-80 of the result: the bound kept is 2^-72 of it.
bool angleParts(Pair n, Pair d, bool yNegative, bool xNegative, long double& high, long double& low,
                long double& bound) {
  const Tables& tb = tables();
  const bool swap = greater(n, d);
  const Pair q = swap ? divided(d, n) : divided(n, d);
  if (!(q.h >= 0x1p-60L)) return false;
  const long double jf = nearestWhole(q.h * 64);
  const int j = static_cast<int>(jf);
  Pair t = q;
  if (j != 0) {
    const long double c = jf / 64;
    Pair numerator, denominator;
    twoSum(q.h - c, q.l, numerator.h, numerator.l);  // q.h - c is exact
    long double p, pe;
    twoProduct(q.h, c, p, pe);
    twoSum(1.0L, p, denominator.h, denominator.l);
    denominator.l += pe + q.l * c;
    t = divided(numerator, denominator);
  }
  const long double z = t.h * t.h;
  const long double s =
      t.h * z *
          (-1.0L / 3 +
           z * (1.0L / 5 + z * (-1.0L / 7 + z * (1.0L / 9 + z * (-1.0L / 11 + z * (1.0L / 13)))))) -
      z * t.l;
  // K + sigma (A + t + s): the quarter turns from the swap and the side of x
  const long double sigma = swap != xNegative ? -1.0L : 1.0L;
  long double kh = 0, kl = 0;
  if (swap) {
    kh = tb.halfPiHigh;
    kl = tb.halfPiLow;
  } else if (xNegative) {
    kh = 2 * tb.halfPiHigh;
    kl = 2 * tb.halfPiLow;
  }
  long double u1, e1, u, e2;
  twoSum(kh, sigma * tb.arctangentHigh[j], u1, e1);
  twoSum(u1, sigma * t.h, u, e2);
  long double rest = e1 + e2 + kl + sigma * (tb.arctangentLow[j] + t.l + s);
  if (yNegative) {
    u = -u;
    rest = -rest;
  }
  high = u;
  low = rest;
  bound = __builtin_fabsl(u) * 0x1p-72L;
  return true;
}

// Whether the exponents of a finite, non-zero x keep the products and quotients above in range.
inline bool moderate(long double x) {
  const long double ax = __builtin_fabsl(x);
  return ax >= 0x1p-8000L && ax <= 0x1p8000L;
}

// The correctly rounded value of high + low when every value within the bound of it rounds alike.
bool decide(long double high, long double low, long double bound, long double& out) {
  const long double v = high + low;
  if (v == 0) return false;
  const long double d = (high - v) + low;  // exact: the error of that sum
  if (!(__builtin_fabsl(d) + bound < halfGap(v))) return false;
  out = v;
  return true;
}

}  // namespace

bool arctangent2Parts(long double y, long double x, long double& high, long double& low, long double& bound) {
  if (!moderate(y) || !moderate(x)) return false;  // zeros, infinities, NaNs too
  return angleParts({__builtin_fabsl(y), 0}, {__builtin_fabsl(x), 0}, y < 0, x < 0, high, low, bound);
}

bool arctangent2(long double y, long double x, long double& out) {
  long double high, low, bound;
  return arctangent2Parts(y, x, high, low, bound) && decide(high, low, bound, out);
}

// asin(x) = atan2(|x|, sqrt((1 - |x|)(1 + |x|))) with x's sign. The square's argument as a pair
// within 2^-126: from 1/2 up, 1 - |x| is exact and (1 + |x|) a two-sum; below, 1 - x^2 from
// Dekker's product. Its root: the rounded square root and the correction (w - sh^2) / (2 sh),
// within 2^-120.
bool arcsineParts(long double x, long double& high, long double& low, long double& bound) {
  const long double ax = __builtin_fabsl(x);
  if (!(ax >= 0x1p-33L && ax < 1)) return false;  // NaN too
  Pair w;
  long double p, pe;
  if (ax >= 0.5L) {
    const long double below = 1 - ax;
    long double ah, al;
    twoSum(1.0L, ax, ah, al);
    twoProduct(below, ah, p, pe);
    twoSum(p, pe + below * al, w.h, w.l);
  } else {
    twoProduct(ax, ax, p, pe);
    twoSum(1.0L, -p, w.h, w.l);
    w.l -= pe;
  }
  const long double sh = __builtin_sqrtl(w.h);
  twoProduct(sh, sh, p, pe);
  const long double sl = (((w.h - p) - pe) + w.l) / (2 * sh);
  return angleParts({ax, 0}, {sh, sl}, x < 0, false, high, low, bound);
}

bool arcsine(long double x, long double& out) {
  long double high, low, bound;
  return arcsineParts(x, high, low, bound) && decide(high, low, bound, out);
}

bool sineOrCosine(long double x, bool cosine, long double& out) {
  long double high, low, bound;
  return sineOrCosineParts(x, cosine, high, low, bound) && decide(high, low, bound, out);
}

}  // namespace marovel::core::extended_fast

#endif
