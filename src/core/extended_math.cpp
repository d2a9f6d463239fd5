// extended_math.cpp: sin, cos, tan, asin and atan2 of SoftExtended.
// Each is evaluated in a 128-bit software float (Wide: every operation truncates, so a result
// carries an error of a few units in its 127th bit) and rounded once to the 64-bit significand.
// That is correctly rounded except when the exact value lies within about 2^-60 of an ulp of a
// rounding boundary. Sine and cosine reduce their argument by the bits of 2/pi (up to 16 704 of
// them for the largest exponents), so huge arguments are reduced exactly too.
#include <cmath>

#include "core/extended.hpp"
#include "core/extended_constants.hpp"
#include "core/extended_exact.hpp"
#include "core/extended_fast.hpp"
#include "core/extended_native.hpp"
#include "core/extended_parts.hpp"

namespace marovel::core {

using namespace extended_parts;
using namespace extended_constants;
using extmath::Function;

namespace {

// What the library's asin gives outside [-1, 1]: a positive quiet NaN, where the x87's own
// invalid operations give the negative one.
constexpr SoftExtended kDomainNaN =
    SoftExtended::fromBits(SoftExtended::kExponentMask, SoftExtended::kIntegerBit | SoftExtended::kQuietBit);

// value = significand * 2^exponent, the significand normalized to bit 127 (or zero).
struct Wide {
  bool negative = false;
  int exponent = 0;
  U128 significand = 0;
};

// Where the processor multiplies 64-bit words into 128 bits (x86-64, arm64) its 128-bit shifts
// and sums are inline too. In wasm they are not: a variable 128-bit shift is a library call, so
// there the shifts and the product are worked out on two 64-bit words (the same bits either way).
std::uint64_t highWord(U128 v) { return static_cast<std::uint64_t>(v >> 64); }
std::uint64_t lowWord(U128 v) { return static_cast<std::uint64_t>(v); }
U128 joined(std::uint64_t high, std::uint64_t low) { return (U128{high} << 64) | low; }

// v << shift for 0 <= shift < 128.
U128 shiftedLeft(U128 v, int shift) {
#if defined(MAROVEL_WIDE_MULTIPLY)
  return v << shift;
#else
  if (shift == 0) return v;
  const std::uint64_t high = highWord(v), low = lowWord(v);
  if (shift >= 64) return joined(low << (shift - 64), 0);
  return joined((high << shift) | (low >> (64 - shift)), low << shift);
#endif
}

// v >> shift for 0 <= shift < 128.
U128 shiftedRight(U128 v, int shift) {
#if defined(MAROVEL_WIDE_MULTIPLY)
  return v >> shift;
#else
  if (shift == 0) return v;
  const std::uint64_t high = highWord(v), low = lowWord(v);
  if (shift >= 64) return high >> (shift - 64);
  return joined(high >> shift, (low >> shift) | (high << (64 - shift)));
#endif
}

Wide normalized(bool negative, int exponent, U128 significand) {
  // A product of two normalized significands, or a sum of two with the same sign, is at most one
  // bit short: shifted by 0 or 1 without a branch (which way it goes is as good as random).
  const std::uint64_t high = highWord(significand), low = lowWord(significand);
  if (high >= std::uint64_t{1} << 62) {
    const std::uint64_t shift = ~high >> 63;
    const U128 shifted = joined((high << shift) | ((low >> 63) & shift), low << shift);
    return {negative, exponent - static_cast<int>(shift), shifted};
  }
  if (significand == 0) return {};
  const int shift = 128 - bitLength(significand);
  return {negative, exponent - shift, shiftedLeft(significand, shift)};
}

Wide wideOf(SoftExtended x) {
  const Parts p = partsOf(x);
  return normalized(p.negative, p.exponent, p.significand);
}

Wide wideOf(std::int64_t v) {
  const U128 magnitude =
      v < 0 ? U128(0 - static_cast<std::uint64_t>(v)) : U128(static_cast<std::uint64_t>(v));
  return normalized(v < 0, 0, magnitude);
}

SoftExtended rounded(const Wide& w) { return roundToExtended(w.negative, w.exponent, w.significand, false); }

Wide negated(Wide w) {
  w.negative = !w.negative;
  return w;
}

Wide scaled(Wide w, int powerOfTwo) {
  if (w.significand != 0) w.exponent += powerOfTwo;
  return w;
}

// The high 128 bits of a 256-bit product (the low 128 bits truncated).
[[gnu::always_inline]] inline U128 multiplyHigh(U128 a, U128 b) {
  const std::uint64_t ah = highWord(a), al = lowWord(a), bh = highWord(b), bl = lowWord(b);
#if defined(MAROVEL_WIDE_MULTIPLY)
  const U128 mask = ~std::uint64_t{0};
  const U128 hh = soft_words::product(ah, bh), hl = soft_words::product(ah, bl);
  const U128 lh = soft_words::product(al, bh), ll = soft_words::product(al, bl);
  const U128 middle = (ll >> 64) + (hl & mask) + (lh & mask);
  return hh + (hl >> 64) + (lh >> 64) + (middle >> 64);
#else
  std::uint64_t hhHigh, hhLow, hlHigh, hlLow, lhHigh, lhLow, llHigh, llLow;
  soft_words::multiply(ah, bh, hhHigh, hhLow);
  soft_words::multiply(ah, bl, hlHigh, hlLow);
  soft_words::multiply(al, bh, lhHigh, lhLow);
  soft_words::multiply(al, bl, llHigh, llLow);
  (void)llLow;
  // The carries out of the middle word: llHigh + hlLow + lhLow < 3 * 2^64.
  std::uint64_t middle = llHigh + hlLow;
  std::uint64_t middleCarry = middle < hlLow ? 1 : 0;
  middle += lhLow;
  middleCarry += middle < lhLow ? 1 : 0;
  // hh + hlHigh + lhHigh + middleCarry
  std::uint64_t low = hhLow + hlHigh;
  std::uint64_t carry = low < hlHigh ? 1 : 0;
  low += lhHigh;
  carry += low < lhHigh ? 1 : 0;
  low += middleCarry;
  carry += low < middleCarry ? 1 : 0;
  return joined(hhHigh + carry, low);
#endif
}

// Inlined into the series' loops: in wasm a call costs the result's trip through memory (the sum
// is better left a call; inlined too it made the code slower).
[[gnu::always_inline]] inline Wide operator*(const Wide& a, const Wide& b) {
  if (a.significand == 0 || b.significand == 0) return {};
  return normalized(a.negative != b.negative, a.exponent + b.exponent + 128,
                    multiplyHigh(a.significand, b.significand));
}

Wide operator+(const Wide& a, const Wide& b) {
  if (a.significand == 0) return b;
  if (b.significand == 0) return a;
  const bool aLarger =
      a.exponent > b.exponent || (a.exponent == b.exponent && a.significand >= b.significand);
  const Wide& big = aLarger ? a : b;
  const Wide& small = aLarger ? b : a;
  // One bit of headroom for the carry; the smaller operand's lowest bits are dropped.
  const int distance = big.exponent - small.exponent + 1;
  const U128 x = big.significand >> 1;
  const U128 y = distance >= 128 ? 0 : shiftedRight(small.significand, distance);
  const U128 sum = big.negative == small.negative ? x + y : x - y;
  return normalized(big.negative, big.exponent + 1, sum);
}

Wide operator-(const Wide& a, const Wide& b) { return a + negated(b); }

// 1/b: a double estimate and two Newton steps, each doubling the good bits (53, 106, then the
// 127 or so the truncating operations keep).
Wide reciprocal(const Wide& b) {
  const int exponent = b.exponent + 127;  // b = m * 2^exponent with m in [1, 2)
  const double m = std::ldexp(static_cast<double>(static_cast<std::uint64_t>(b.significand >> 64)), -63);
  Wide y = scaled(wideOf(SoftExtended(1 / m)), -exponent);
  y.negative = b.negative;
  const Wide two = wideOf(std::int64_t{2});
  for (int i = 0; i < 2; ++i) y = y * (two - b * y);
  return y;
}

Wide operator/(const Wide& a, const Wide& b) { return a * reciprocal(b); }

Wide wideSqrt(const Wide& w) {
  if (w.significand == 0) return {};
  // Newton steps for 1/sqrt from a double estimate, each doubling the good bits (53, 106, 128).
  const int exponent = w.exponent + 127;  // w = m * 2^exponent with m in [1, 2)
  const double m = std::ldexp(static_cast<double>(w.significand >> 64), -63);
  const double estimate = (exponent & 1) != 0 ? 1 / std::sqrt(2 * m) : 1 / std::sqrt(m);
  const int half = (exponent & 1) != 0 ? (exponent - 1) / 2 : exponent / 2;
  // y ~ 1/sqrt(w) = estimate * 2^-half
  Wide y = scaled(wideOf(SoftExtended(estimate)), -half);
  const Wide three = wideOf(std::int64_t{3});
  for (int i = 0; i < 3; ++i) y = scaled(y * (three - w * y * y), -1);
  return w * y;
}

// 1/n! for n = 0 .. kFactorials - 1, computed once.
constexpr int kFactorials = 40;
const Wide* inverseFactorials() {
  static const auto table = [] {
    struct Table {
      Wide values[kFactorials];
    } t;
    t.values[0] = wideOf(std::int64_t{1});
    for (int n = 1; n < kFactorials; ++n) t.values[n] = t.values[n - 1] / wideOf(std::int64_t{n});
    return t;
  }();
  return table.values;
}

// 1/(2k + 1) for the arctangent series, computed once.
constexpr int kArctangentTerms = 56;
const Wide* oddReciprocals() {
  static const auto table = [] {
    struct Table {
      Wide values[kArctangentTerms];
    } t;
    for (int k = 0; k < kArctangentTerms; ++k) t.values[k] = reciprocal(wideOf(std::int64_t{2 * k + 1}));
    return t;
  }();
  return table.values;
}

Wide halfPi() { return {false, -127, (U128{kHalfPi[0]} << 64) | kHalfPi[1]}; }

// sin(r) and cos(r) for |r| <= pi/4 (a little beyond is harmless): Taylor series to r^35.
Wide sineSeries(const Wide& r) {
  const Wide* f = inverseFactorials();
  const Wide z = r * r;
  Wide sum = f[35];
  for (int n = 33; n >= 1; n -= 2) sum = f[n] - z * sum;  // sum_k (-1)^k z^k / (2k + 1)!
  return r * sum;
}

Wide cosineSeries(const Wide& r) {
  const Wide* f = inverseFactorials();
  const Wide z = r * r;
  Wide sum = f[36];
  for (int n = 34; n >= 0; n -= 2) sum = f[n] - z * sum;  // sum_k (-1)^k z^k / (2k)!
  return sum;
}

// The 128 bits of a multi-word integer (most significant word first) that start `bit` bits
// below the top of word 0; bits past the last word read as zero.
U128 windowBits(const std::uint64_t* words, int count, int bit) {
  const int index = bit / 64, shift = bit % 64;
  const auto word = [&](int i) { return i < count ? words[i] : std::uint64_t{0}; };
  const std::uint64_t w0 = word(index), w1 = word(index + 1), w2 = word(index + 2);
  if (shift == 0) return (U128{w0} << 64) | w1;
  const std::uint64_t high = (w0 << shift) | (w1 >> (64 - shift));
  const std::uint64_t low = (w1 << shift) | (w2 >> (64 - shift));
  return (U128{high} << 64) | low;
}

// x = q * pi/2 + r with |r| <= pi/4: the quadrant q mod 4 and r in Wide.
struct Reduced {
  int quadrant;
  Wide r;
};

// m * (320 bits of 2/pi) takes 384 bits; one more zero word on top keeps every window in range.
constexpr int kProductWords = 7;

Reduced reduce(SoftExtended x) {
  const Wide wx = wideOf(x);
  const Wide quarterPi = scaled(halfPi(), -1);
  const Wide absolute{false, wx.exponent, wx.significand};
  if (absolute.exponent < quarterPi.exponent ||
      (absolute.exponent == quarterPi.exponent && absolute.significand <= quarterPi.significand))
    return {0, wx};
  const Parts p = partsOf(x);
  // x * 2/pi = m * 2^e * sum(bit_k 2^-k). Bits k < e - 1 add multiples of 4, so the window of
  // 320 bits from k0 = max(1, e - 1) gives the quadrant and the fraction to better than 2^-250.
  const int e = p.exponent;
  const int k0 = e - 1 > 1 ? e - 1 : 1;
  std::uint64_t window[5];
  for (int i = 0; i < 5; ++i) {
    const U128 bits = windowBits(kTwoOverPi, kTwoOverPiWords, k0 - 1 + 64 * i);
    window[i] = static_cast<std::uint64_t>(bits >> 64);
  }
  // product = m * window, most significant word first
  std::uint64_t product[kProductWords] = {};
  U128 carry = 0;
  for (int i = 4; i >= 0; --i) {
    const U128 t = soft_words::product(window[i], p.significand) + carry;
    product[i + 2] = static_cast<std::uint64_t>(t);
    carry = t >> 64;
  }
  product[1] = static_cast<std::uint64_t>(carry);
  // value = product * 2^(e - k0 - 319): the binary point sits `point` bits above the bottom
  const int point = k0 + 319 - e;
  const int pointFromTop = 64 * kProductWords - point;  // bits above the point
  const U128 atPoint = windowBits(product, kProductWords, pointFromTop - 2);
  int quadrant = static_cast<int>(atPoint >> 126) & 3;
  // the fraction, 256 bits of it, as two 128-bit halves
  U128 high = windowBits(product, kProductWords, pointFromTop);
  U128 low = windowBits(product, kProductWords, pointFromTop + 128);
  bool negative = false;
  if ((high >> 127) != 0) {  // fraction >= 1/2: step to the next quadrant, r = fraction - 1
    quadrant = (quadrant + 1) & 3;
    negative = true;
    low = ~low + 1;
    high = ~high + (low == 0 ? 1 : 0);
  }
  // normalize the 256-bit fraction into 128 bits
  int exponent = -128;
  if (high == 0) {
    high = low;
    low = 0;
    exponent -= 128;
  }
  if (high == 0) return {quadrant, Wide{}};
  const int shift = 128 - bitLength(high);
  if (shift > 0) high = shiftedLeft(high, shift) | shiftedRight(low, 128 - shift);
  const Wide fraction{negative != p.negative, exponent - shift, high};
  if (p.negative) quadrant = (4 - quadrant) & 3;
  return {quadrant, fraction * halfPi()};
}

// sum_k (-1)^k q^(2k+1) / (2k + 1) over the first `terms` terms: enough for 2^-128 with 56 terms
// when |q| <= tan(pi/8), with 18 when |q| <= 1/16.
Wide arctangentSeries(const Wide& q, int terms) {
  const Wide* c = oddReciprocals();
  const Wide z = q * q;
  Wide sum = c[terms - 1];
  for (int k = terms - 2; k >= 0; --k) sum = c[k] - z * sum;
  return q * sum;
}

constexpr int kReducedTerms = 18;
constexpr int kEighths = 8;

// atan(k/8) for k = 0 .. 8, computed once with the long series (past tan(pi/8) through
// atan(c) = pi/4 + atan((c - 1) / (c + 1))).
const Wide* eighthArctangents() {
  static const auto table = [] {
    struct Table {
      Wide values[kEighths + 1];
    } t;
    const Wide one = wideOf(std::int64_t{1});
    for (int k = 0; k <= kEighths; ++k) {
      const Wide c = scaled(wideOf(std::int64_t{k}), -3);
      t.values[k] = k <= 3  // 3/8 lies below tan(pi/8)
                        ? arctangentSeries(c, kArctangentTerms)
                        : scaled(halfPi(), -1) + arctangentSeries((c - one) / (c + one), kArctangentTerms);
    }
    return t;
  }();
  return table.values;
}

// atan(a / b) for 0 <= a <= b, b > 0: q = a / b, the nearest eighth c = k/8 and
// atan(q) = atan(c) + atan((q - c) / (1 + q c)), the last argument within 1/16.
Wide arctangentOfRatio(const Wide& a, const Wide& b) {
  const Wide q = a / b;
  if (q.significand == 0) return q;
  const double approximate =
      std::ldexp(static_cast<double>(static_cast<std::uint64_t>(q.significand >> 64)), q.exponent + 64);
  int k = static_cast<int>(approximate * kEighths + 0.5);
  if (k > kEighths) k = kEighths;
  if (k == 0) return arctangentSeries(q, kReducedTerms);
  const Wide c = scaled(wideOf(std::int64_t{k}), -3);
  const Wide t = (q - c) / (wideOf(std::int64_t{1}) + q * c);
  return eighthArctangents()[k] + arctangentSeries(t, kReducedTerms);
}

bool wideLess(const Wide& a, const Wide& b) {
  if (a.significand == 0) return b.significand != 0;
  if (b.significand == 0) return false;
  return a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand);
}

// atan2 of magnitudes and signs in Wide, for finite, not both zero.
Wide arctangent2(const Wide& y, const Wide& x, bool xNegative) {
  Wide ay = y, ax = x;
  ay.negative = ax.negative = false;
  Wide angle = !wideLess(ax, ay) ? arctangentOfRatio(ay, ax) : halfPi() - arctangentOfRatio(ax, ay);
  if (xNegative) angle = scaled(halfPi(), 1) - angle;
  angle.negative = y.negative;
  return angle;
}

// f(a), or atan2(a, b), in Wide, for finite arguments past the special cases.
Wide evaluateWide(Function f, SoftExtended a, SoftExtended b) {
  switch (f) {
    case Function::kSin:
    case Function::kCos:
    case Function::kTan: {
      const Reduced red = reduce(a);
      // cos(q pi/2 + r) = sin((q + 1) pi/2 + r)
      const int quadrant = (red.quadrant + (f == Function::kCos ? 1 : 0)) & 3;
      if (f == Function::kTan) {
        const Wide s = sineSeries(red.r), c = cosineSeries(red.r);
        return (quadrant & 1) == 0 ? s / c : negated(c / s);
      }
      // sin(q pi/2 + r): sin r, cos r, -sin r, -cos r
      const Wide v = (quadrant & 1) == 0 ? sineSeries(red.r) : cosineSeries(red.r);
      return quadrant >= 2 ? negated(v) : v;
    }
    case Function::kAsin: {
      const Wide one = wideOf(std::int64_t{1});
      Wide ax = wideOf(a);
      ax.negative = false;
      Wide angle = halfPi();
      if (wideLess(ax, one)) {
        // asin(x) = atan(x / sqrt((1 - x)(1 + x))); the two factors are exact
        const Wide root = wideSqrt((one - ax) * (one + ax));
        angle = arctangent2(ax, root, false);
      }
      angle.negative = a.signBit();
      return angle;
    }
    case Function::kAtan2:
      return arctangent2(wideOf(a), wideOf(b), b.signBit());
  }
  return {};
}

// The rounding of the Wide evaluation when every value within its error bound rounds the same
// way; otherwise the exact evaluation decides. The bound (kWideErrorBits in extended_exact.hpp)
// is 2^-110 of the value: each of the evaluation's few dozen operations truncates below 2^-126
// relative, and none loses more than a couple of bits to cancellation (cos r >= 0.7; the
// eighths' arctangent outweighs its correction's; pi/2 and pi exceed the angles taken from them),
// so the error stays below 2^-118, which the tests check against MPFR.
SoftExtended settled(Function f, SoftExtended a, SoftExtended b = SoftExtended()) {
  const Wide w = evaluateWide(f, a, b);
  if (w.significand != 0) {
    const U128 d = (w.significand >> extended_exact::kWideErrorBits) + 1;
    const U128 low = w.significand - d, high = w.significand + d;
    const SoftExtended lowRounded = roundToExtended(w.negative, w.exponent, low, false);
    const SoftExtended highRounded = high < w.significand  // past 2^128
                                         ? roundToExtended(w.negative, w.exponent + 1, U128{1} << 127, false)
                                         : roundToExtended(w.negative, w.exponent, high, false);
    if (lowRounded.signExponent() == highRounded.signExponent() &&
        lowRounded.significand() == highRounded.significand())
      return lowRounded;
  }
  return extended_exact::exactly(f, a, b);
}

}  // namespace

namespace extended_exact {
WideValue wideEvaluation(Function f, SoftExtended a, SoftExtended b) {
  const Wide w = evaluateWide(f, a, b);
  return {w.negative, w.exponent, w.significand};
}

ExtendedPair pairOf(const Wide& w) {
  const SoftExtended high = rounded(w);
  return {high, rounded(w - wideOf(high))};
}

ExtendedPair sineOfSixtyFourths(int j) { return pairOf(sineSeries(scaled(wideOf(std::int64_t{j}), -6))); }
ExtendedPair cosineOfSixtyFourths(int j) { return pairOf(cosineSeries(scaled(wideOf(std::int64_t{j}), -6))); }
ExtendedPair arctangentOfSixtyFourths(int j) {
  return pairOf(arctangentOfRatio(wideOf(std::int64_t{j}), wideOf(std::int64_t{64})));
}
ExtendedPair halfPiPair() { return pairOf(halfPi()); }
}  // namespace extended_exact

SoftExtended sin(SoftExtended x) {
  if (unsupported(x)) return kDefaultNaN;
  if (x.isNaN()) return quieted(x);
  if (x.isInfinite()) return kDefaultNaN;
  if (x.isZero()) return x;
  return settled(Function::kSin, x);
}

SoftExtended cos(SoftExtended x) {
  if (unsupported(x)) return kDefaultNaN;
  if (x.isNaN()) return quieted(x);
  if (x.isInfinite()) return kDefaultNaN;
  if (x.isZero()) return SoftExtended(1);
  return settled(Function::kCos, x);
}

SoftExtended tan(SoftExtended x) {
  if (unsupported(x)) return kDefaultNaN;
  if (x.isNaN()) return quieted(x);
  if (x.isInfinite()) return kDefaultNaN;
  if (x.isZero()) return x;
  return settled(Function::kTan, x);
}

SoftExtended atan2(SoftExtended y, SoftExtended x) {
  if (unsupported(y) || unsupported(x)) return kDefaultNaN;
  if (y.isNaN() || x.isNaN()) return propagateNaN(y, x);
  const bool yNegative = y.signBit(), xNegative = x.signBit();
  const Wide pi = scaled(halfPi(), 1);
  // the angles of the special cases: pi/2's, pi's and 3 pi/4's 128 bits lie far from a tie
  const auto signed_ = [&](Wide w) {
    w.negative = yNegative;
    return rounded(w);
  };
  if (y.isInfinite()) {
    if (x.isInfinite()) return signed_(xNegative ? pi - scaled(halfPi(), -1) : scaled(halfPi(), -1));
    return signed_(halfPi());
  }
  if (x.isInfinite()) return xNegative ? signed_(pi) : zero(yNegative);
  if (y.isZero()) return xNegative ? signed_(pi) : zero(yNegative);
  if (x.isZero()) return signed_(halfPi());
  return settled(Function::kAtan2, y, x);
}

SoftExtended asin(SoftExtended x) {
  if (unsupported(x)) return kDefaultNaN;
  if (x.isNaN()) return quieted(x);
  if (x.isInfinite()) return kDomainNaN;
  if (x.isZero()) return x;
  const Parts p = partsOf(x);
  // |x| < 2^-33: asin(x) = x + x^3/6 + ..., within half an ulp of x
  if (p.exponent < -33 - 63) return canonical(x);
  if (SoftExtended(1) < fabs(x)) return kDomainNaN;
  return settled(Function::kAsin, x);
}

}  // namespace marovel::core

// The frame path's functions: the software ones above, whichever type Extended is.
namespace marovel::core::extmath {

namespace {
Recorder gRecorder = nullptr;

#if defined(MAROVEL_SOFT_EXTENDED)
SoftExtended softOf(Extended x) { return x; }
Extended extendedOf(SoftExtended x) { return x; }
#else
SoftExtended softOf(long double v) { return softFromNative(v); }
long double extendedOf(SoftExtended s) { return nativeFromSoft(s); }
#endif

// The bits of an argument: the sign-and-exponent field and the significand.
struct Bits {
  std::uint16_t signExponent;
  std::uint64_t significand;
};
#if defined(MAROVEL_SOFT_EXTENDED)
inline Bits bitsOf(SoftExtended x) { return {x.signExponent(), x.significand()}; }
#else
inline Bits bitsOf(long double x) {
  const SoftExtended s = softFromNative(x);
  return {s.signExponent(), s.significand()};
}
#endif

// The last results of each function by argument: the scenes pass many angles again and again
// (a ring's corners, a camera's field of view), and a result found here is the one the function
// gives, so the memo changes no bit. One per thread (the page has only one), so no lock. The results are kept
// in the Extended type itself: on the hardware, assembling a long double from its two parts in memory and
// loading it stalls the processor longer than the lookup takes.
class Memo {
 public:
  // The stored result for these arguments, or null.
  const Extended* find(Function f, Bits a, Bits b) {
    const Slot& slot = slotOf(f, a, b);
    if (slot.tag == tagOf(f, a, b) && slot.a == a.significand && slot.b == b.significand) return &slot.result;
    return nullptr;
  }
  void keep(Function f, Bits a, Bits b, Extended result) {
    Slot& slot = slotOf(f, a, b);
    slot.tag = tagOf(f, a, b);
    slot.a = a.significand;
    slot.b = b.significand;
    slot.result = result;
  }

 private:
  static constexpr int kSlotBits = 8;
  struct Slot {
    std::uint64_t tag = 0;  // 0: empty; else the function and both sign-and-exponent fields
    std::uint64_t a = 0, b = 0;
    Extended result{};
  };
  static std::uint64_t tagOf(Function f, Bits a, Bits b) {
    return (std::uint64_t{static_cast<std::uint8_t>(f)} + 1) << 32 | std::uint64_t{a.signExponent} << 16 |
           b.signExponent;
  }
  Slot& slotOf(Function f, Bits a, Bits b) {
    const std::uint64_t mixed =
        (a.significand ^ (b.significand * 0x9E3779B97F4A7C15ull) ^ tagOf(f, a, b)) * 0xD6E8FEB86659FD93ull;
    return slots_[mixed >> (64 - kSlotBits)];
  }
  Slot slots_[1 << kSlotBits];
};

MAROVEL_THREAD_LOCAL Memo gMemo;

// f through the recorder and the memo; `evaluate` works the result out on a miss.
template <typename Evaluate>
Extended remembered(Function f, Extended a, Extended b, Evaluate evaluate) {
  if (gRecorder != nullptr) [[unlikely]]
    gRecorder(f, softOf(a), softOf(b));
  const Bits aBits = bitsOf(a), bBits = bitsOf(b);
  if (const Extended* known = gMemo.find(f, aBits, bBits)) return *known;
  const Extended result = evaluate();
  gMemo.keep(f, aBits, bBits, result);
  return result;
}

// The hardware's fast evaluation where it decides, the software function otherwise (tan goes
// straight to the software: the scenes pass it one argument, a field of view, which the memo
// keeps).
Extended sineOrCosine(Extended x, bool cosine) {
#if !defined(MAROVEL_SOFT_EXTENDED)
  if (long double out; extended_fast::sineOrCosine(x, cosine, out)) return out;
#endif
  return extendedOf(cosine ? core::cos(softOf(x)) : core::sin(softOf(x)));
}

}  // namespace

void setRecorder(Recorder recorder) { gRecorder = recorder; }

Extended sin(Extended x) {
  return remembered(Function::kSin, x, Extended{}, [&] { return sineOrCosine(x, false); });
}
Extended cos(Extended x) {
  return remembered(Function::kCos, x, Extended{}, [&] { return sineOrCosine(x, true); });
}
Extended tan(Extended x) {
  return remembered(Function::kTan, x, Extended{}, [&] { return extendedOf(core::tan(softOf(x))); });
}
Extended asin(Extended x) {
  return remembered(Function::kAsin, x, Extended{}, [&] {
#if !defined(MAROVEL_SOFT_EXTENDED)
    if (long double out; extended_fast::arcsine(x, out)) return out;
#endif
    return extendedOf(core::asin(softOf(x)));
  });
}
Extended atan2(Extended y, Extended x) {
  return remembered(Function::kAtan2, y, x, [&] {
#if !defined(MAROVEL_SOFT_EXTENDED)
    if (long double out; extended_fast::arctangent2(y, x, out)) return out;
#endif
    return extendedOf(core::atan2(softOf(y), softOf(x)));
  });
}
std::int64_t lround(Extended x) { return core::lround(softOf(x)); }

}  // namespace marovel::core::extmath
