// extended.cpp: the arithmetic, square root, comparisons, conversions and exact functions of
// SoftExtended. Each result is formed exactly (or with a sticky bit for what lies below 66 bits)
// in 128-bit integers and rounded once.
#include "core/extended.hpp"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/extended_parts.hpp"

namespace marovel::core {

using namespace extended_parts;

namespace {

// Local names for the 80-bit format's constants: the exponent bias, the all-ones biased exponent
// that marks infinities and NaNs, and the explicit integer bit at the top of the significand.
constexpr int kBias = SoftExtended::kExponentBias;
constexpr int kMaxBiased = SoftExtended::kExponentMask;
constexpr std::uint64_t kTop = SoftExtended::kIntegerBit;

// A significand rounded to `precision` bits: value = significand * 2^exponent, where the
// exponent is never below `lowestExponent` (the format's subnormal step).
struct Rounded {
  std::uint64_t significand;
  int exponent;
};

// Keeps the top `precision` bits of sig * 2^exponent, unless that would put the last kept bit
// below lowestExponent; the dropped bits and sticky then round to nearest even. Example: sig
// 0b1011, exponent 0, precision 2 gives lsb 2, kept 0b10 and rest 0b11 above half 0b10, so it
// rounds up to 0b11 * 2^2 = 12.
Rounded roundSignificand(int exponent, U128 sig, bool sticky, int precision, int lowestExponent) {
  const int length = bitLength(sig);
  int lsb = exponent + length - precision;
  if (lsb < lowestExponent) lsb = lowestExponent;
  const int shift = lsb - exponent;
  // No bits are dropped, so shifting left to the chosen lsb is exact.
  if (shift <= 0) return {static_cast<std::uint64_t>(sig << -shift), lsb};
  // Past 128 dropped bits the value is below half the last place and rounds to zero.
  if (shift > 128) return {0, lsb};
  // A 128-bit shift by 128 is undefined, so that case keeps nothing and drops all of sig.
  const U128 kept = shift == 128 ? 0 : sig >> shift;
  const U128 rest = shift == 128 ? sig : sig & ((U128{1} << shift) - 1);
  const U128 half = U128{1} << (shift - 1);
  // At an exact tie, sticky means the true value lies above the half, so it rounds up whatever the
  // parity of kept.
  const bool up = rest > half || (rest == half && (sticky || (kept & 1) != 0));
  U128 rounded = kept + (up ? 1 : 0);
  // Example: 0b111 at precision 2 keeps 0b11, ties on odd and becomes 0b100, which is one bit too
  // long; it is halved and lsb rises, giving 0b10 * 2^2 = 8.
  if (rounded >> precision) {  // carried into a new leading bit
    rounded >>= 1;
    ++lsb;
  }
  return {static_cast<std::uint64_t>(rounded), lsb};
}

// The bits of an IEEE binary format with `precision` significand bits (the hidden one counted).
std::uint64_t packBinary(bool negative, const Rounded& r, int precision, int bias, int maxBiased) {
  const int fractionBits = precision - 1;
  const int exponentShift = fractionBits;
  // The sign sits above the fraction and exponent fields: for float, 23 fraction bits plus 8
  // exponent bits put it at bit 31.
  const std::uint64_t signBit = std::uint64_t{negative}
                                << (fractionBits + bitLength(std::uint64_t(maxBiased)));
  // A significand rounded away to nothing gives a zero that keeps its sign.
  if (r.significand == 0) return signBit;
  std::uint64_t biased = 0;
  // The hidden bit set means a normal result; otherwise biased stays 0, the subnormal encoding. A
  // subnormal that rounds up into the hidden bit lands here with biased 1.
  if (r.significand >> fractionBits) {
    // r.exponent weighs the last bit, so the leading bit weighs r.exponent + fractionBits: 1.0f is
    // 2^23 * 2^-23, giving 0 + 127.
    const int e = r.exponent + fractionBits + bias;
    // Too large for the format: infinity, with an empty fraction.
    if (e >= maxBiased) return signBit | (static_cast<std::uint64_t>(maxBiased) << exponentShift);
    biased = static_cast<std::uint64_t>(e);
  }
  const std::uint64_t fraction = r.significand & ((std::uint64_t{1} << fractionBits) - 1);
  return signBit | (biased << exponentShift) | fraction;
}

// The exact SoftExtended of an IEEE binary value given by its fields.
SoftExtended fromBinary(bool negative, std::uint64_t biased, std::uint64_t fraction, int precision, int bias,
                        std::uint64_t maxBiased) {
  const int fractionBits = precision - 1;
  const std::uint16_t sign = negative ? SoftExtended::kSignBit : 0;
  if (biased == maxBiased) {
    if (fraction == 0) return infinity(negative);
    // A signalling NaN is quieted on the way in, as the load does.
    return SoftExtended::fromBits(sign | SoftExtended::kExponentMask,
                                  kTop | SoftExtended::kQuietBit | (fraction << (63 - fractionBits)));
  }
  // A subnormal input is fraction * 2^(1 - bias - fractionBits); the wider extended range makes
  // this one exact, and roundToExtended normalises it.
  if (biased == 0) return roundToExtended(negative, 1 - bias - fractionBits, fraction, false);
  // A normal input keeps its value: the exponent is rebiased and the fraction slid up under the
  // explicit integer bit (by 40 places for float).
  return SoftExtended::fromBits(static_cast<std::uint16_t>(sign | (static_cast<int>(biased) - bias + kBias)),
                                kTop | (fraction << (63 - fractionBits)));
}

// SoftExtended to an IEEE binary format's bits: NaN payloads truncated and quieted.
std::uint64_t toBinary(SoftExtended x, int precision, int bias, int maxBiased) {
  const int fractionBits = precision - 1;
  // Encodings the format rejects convert as kDefaultNaN.
  if (unsupported(x)) x = kDefaultNaN;
  const std::uint64_t signBit = std::uint64_t{x.signBit()}
                                << (fractionBits + bitLength(std::uint64_t(maxBiased)));
  const std::uint64_t infinityBits = signBit | (static_cast<std::uint64_t>(maxBiased) << fractionBits);
  if (x.isInfinite()) return infinityBits;
  if (x.isNaN()) {
    // Drops the integer bit and keeps the top fractionBits bits of the payload; the next line sets
    // the top fraction bit, the quiet bit.
    const std::uint64_t fraction = (x.significand() << 1) >> (64 - fractionBits);
    return infinityBits | fraction | (std::uint64_t{1} << (fractionBits - 1));
  }
  const Parts p = partsOf(x);
  // The lowest exponent is the target's subnormal step, -149 for float, so gradual underflow comes
  // from the one rounding.
  const Rounded r = roundSignificand(p.exponent, p.significand, false, precision, 1 - bias - fractionBits);
  return packBinary(p.negative, r, precision, bias, maxBiased);
}

// The truncated magnitude of a finite value, or false when it reaches 2^64.
bool truncatedMagnitude(const Parts& p, std::uint64_t& magnitude) {
  // With the last bit at 2^-64 or lower the whole 64-bit significand is below 1, so it truncates
  // to 0.
  if (p.significand == 0 || p.exponent <= -64) {
    magnitude = 0;
    return true;
  }
  // Any positive exponent is reported as not fitting.
  if (p.exponent > 0) return false;
  magnitude = p.exponent == 0 ? p.significand : p.significand >> -p.exponent;
  return true;
}

constexpr std::uint64_t kSignedLimit = std::uint64_t{1} << 63;

std::int64_t toInt64(bool negative, std::uint64_t magnitude, bool fits) {
  // A magnitude of 2^63 fits only when negative, as INT64_MIN; every other failure also gives
  // INT64_MIN.
  if (!fits || magnitude > kSignedLimit || (!negative && magnitude == kSignedLimit)) return INT64_MIN;
  // Negating in unsigned arithmetic and casting avoids signed overflow for 2^63.
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

// The square root of v, rounded down.
std::uint64_t integerSqrt(U128 v) {
  // The double estimate can be off by a few units for 128-bit inputs; one Newton step and the two
  // loops make r exact.
  double guess = std::sqrt(static_cast<double>(v));
  // The double nearest 2^64 - 1 is 2^64, whose cast to uint64_t would overflow, so the estimate is
  // held to the largest double below it.
  if (guess >= 18446744073709551615.0) guess = 18446744073709549568.0;
  std::uint64_t r = static_cast<std::uint64_t>(guess);
  // Keeps the Newton step from dividing by zero when v is 0.
  if (r == 0) r = 1;
  r = static_cast<std::uint64_t>((U128{r} + v / r) >> 1);
  while (U128{r} * r > v) --r;
  while (r != UINT64_MAX && U128{r + 1} * (r + 1) <= v) ++r;
  return r;
}

SoftExtended addMagnitudes(SoftExtended a, SoftExtended b, bool subtract) {
  // b's sign flipped when subtracting; the rest works on a + b
  const bool bNegative = b.signBit() != subtract;
  if (unsupported(a) || unsupported(b)) return kDefaultNaN;
  if (a.isNaN() || b.isNaN()) return propagateNaN(a, b);
  if (a.isInfinite() || b.isInfinite()) {
    if (a.isInfinite() && b.isInfinite() && a.signBit() != bNegative) return kDefaultNaN;
    return a.isInfinite() ? a : infinity(bNegative);
  }
  // Two zeros sum to -0 only when both are negative; x + 0 gives x.
  if (b.isZero()) return a.isZero() ? zero(a.signBit() && bNegative) : canonical(a);
  // 0 + b is b, and 0 - b is b with its sign flipped.
  if (a.isZero())
    return canonical(
        SoftExtended::fromBits(b.signExponent() ^ (subtract ? SoftExtended::kSignBit : 0), b.significand()));
  Parts x = partsOf(a), y = partsOf(b);
  y.negative = bNegative;
  if (x.exponent < y.exponent) std::swap(x, y);
  // Within 62 binary places the sum is exact in 128 bits; further apart, the smaller operand
  // only matters as a few low bits and a sticky bit.
  const int distance = x.exponent - y.exponent;
  U128 big, small;
  int exponent;
  bool sticky = false;
  // Within 62 places x shifted up is below 2^126, so the sum cannot pass 128 bits.
  if (distance <= 62) {
    big = U128{x.significand} << distance;
    small = y.significand;
    exponent = y.exponent;
  } else {
    big = U128{x.significand} << 62;
    exponent = x.exponent - 62;
    const int drop = distance - 62;
    small = drop >= 64 ? 0 : y.significand >> drop;
    // A shift by 64 or more is undefined; y is non-zero here, so every dropped bit counts as
    // sticky.
    sticky = drop >= 64 ? true : (y.significand & ((std::uint64_t{1} << drop) - 1)) != 0;
  }
  if (x.negative == y.negative) return roundToExtended(x.negative, exponent, big + small, sticky);
  // Exact cancellation gives +0.
  if (big == small) return zero(false);
  if (big < small) return roundToExtended(y.negative, exponent, small - big, false);
  // With sticky set the true difference lies strictly between big - small - 1 and big - small, so
  // the lower one plus the sticky bit rounds the same as the exact value.
  return roundToExtended(x.negative, exponent, big - small - (sticky ? 1 : 0), sticky);
}

}  // namespace

namespace extended_parts {

SoftExtended roundToExtended(bool negative, int exponent, U128 significand, bool sticky) {
  const Rounded r = roundSignificand(exponent, significand, sticky, 64, kLowestBitExponent);
  if (r.significand == 0) return zero(negative);
  const std::uint16_t sign = negative ? SoftExtended::kSignBit : 0;
  // The top bit clear after rounding means a subnormal, stored with biased exponent 0.
  if ((r.significand & kTop) == 0) return SoftExtended::fromBits(sign, r.significand);
  // The top bit weighs r.exponent + 63: 1.0 is 2^63 * 2^-63, giving biased 16383.
  const int biased = r.exponent + 63 + kBias;
  // Overflow rounds to infinity of the same sign.
  if (biased >= kMaxBiased) return infinity(negative);
  return SoftExtended::fromBits(static_cast<std::uint16_t>(sign | biased), r.significand);
}

// Chooses among NaNs: a lone NaN is quieted and returned; of two, a quiet one is preferred over a
// signalling one, then the larger payload, then on a full tie the positive one (a, unless a is
// negative).
SoftExtended propagateNaN(SoftExtended a, SoftExtended b) {
  if (!b.isNaN()) return quieted(a);
  if (!a.isNaN()) return quieted(b);
  const bool aQuiet = (a.significand() & SoftExtended::kQuietBit) != 0;
  const bool bQuiet = (b.significand() & SoftExtended::kQuietBit) != 0;
  if (aQuiet != bQuiet) return aQuiet ? a : b;
  const std::uint64_t ma = a.significand() & ~SoftExtended::kQuietBit;
  const std::uint64_t mb = b.significand() & ~SoftExtended::kQuietBit;
  if (ma != mb) return quieted(ma > mb ? a : b);
  return quieted(a.signBit() ? b : a);
}

}  // namespace extended_parts

SoftExtended SoftExtended::fromFloatReference(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // A float's sign, 8-bit exponent and 23-bit fraction; precision 24 counts the hidden bit.
  return fromBinary(bits >> 31, (bits >> 23) & 0xFF, bits & 0x7FFFFF, 24, 127, 0xFF);
}

SoftExtended SoftExtended::fromDoubleReference(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return fromBinary(bits >> 63, (bits >> 52) & 0x7FF, bits & 0xFFFFFFFFFFFFFull, 53, 1023, 0x7FF);
}

SoftExtended SoftExtended::fromInt64Reference(std::int64_t value) {
  // Unsigned negation makes INT64_MIN's magnitude 2^63 without overflow; 64 bits are always exact
  // in the extended format.
  const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : value;
  return roundToExtended(value < 0, 0, magnitude, false);
}

float SoftExtended::toFloatReference(SoftExtended x) {
  const auto bits = static_cast<std::uint32_t>(toBinary(x, 24, 127, 0xFF));
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

double SoftExtended::toDoubleReference(SoftExtended x) {
  const std::uint64_t bits = toBinary(x, 53, 1023, 0x7FF);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

std::int64_t SoftExtended::toInt64Reference(SoftExtended x) {
  // Infinities and NaNs both have the all-ones exponent and give the integer indefinite.
  if (x.biasedExponent() == kExponentMask || unsupported(x)) return INT64_MIN;
  const Parts p = partsOf(x);
  std::uint64_t magnitude;
  const bool fits = truncatedMagnitude(p, magnitude);
  return toInt64(p.negative, magnitude, fits);
}

std::int32_t SoftExtended::toInt32Reference(SoftExtended x) {
  if (x.biasedExponent() == kExponentMask || unsupported(x)) return INT32_MIN;
  const Parts p = partsOf(x);
  std::uint64_t magnitude;
  // As for 64 bits, a magnitude of 2^31 fits only as a negative value.
  if (!truncatedMagnitude(p, magnitude) || magnitude > (std::uint64_t{1} << 31) ||
      (!p.negative && magnitude == (std::uint64_t{1} << 31)))
    return INT32_MIN;
  return static_cast<std::int32_t>(p.negative ? -static_cast<std::int64_t>(magnitude)
                                              : static_cast<std::int64_t>(magnitude));
}

SoftExtended SoftExtended::addReference(SoftExtended a, SoftExtended b, bool subtract) {
  return addMagnitudes(a, b, subtract);
}

SoftExtended SoftExtended::multiplyReference(SoftExtended a, SoftExtended b) {
  if (unsupported(a) || unsupported(b)) return kDefaultNaN;
  if (a.isNaN() || b.isNaN()) return propagateNaN(a, b);
  const bool negative = a.signBit() != b.signBit();
  if (a.isInfinite() || b.isInfinite()) {
    // Infinity times zero is invalid.
    if (a.isZero() || b.isZero()) return kDefaultNaN;
    return infinity(negative);
  }
  if (a.isZero() || b.isZero()) return zero(negative);
  const Parts x = partsOf(a), y = partsOf(b);
  // The product of two 64-bit significands fits exactly in 128 bits, so the result is rounded
  // once.
  return roundToExtended(negative, x.exponent + y.exponent, U128{x.significand} * y.significand, false);
}

SoftExtended SoftExtended::divideReference(SoftExtended a, SoftExtended b) {
  if (unsupported(a) || unsupported(b)) return kDefaultNaN;
  if (a.isNaN() || b.isNaN()) return propagateNaN(a, b);
  const bool negative = a.signBit() != b.signBit();
  if (a.isInfinite()) return b.isInfinite() ? kDefaultNaN : infinity(negative);
  if (b.isInfinite()) return zero(negative);
  if (b.isZero()) return a.isZero() ? kDefaultNaN : infinity(negative);
  if (a.isZero()) return zero(negative);
  const Parts x = partsOf(a), y = partsOf(b);
  // Two 64-bit steps of long division: at least 126 quotient bits and the remainder's sticky bit.
  // (remainders by multiplication: each 128-bit division is a library call, in wasm too)
  const U128 dividend = U128{x.significand} << 64;
  const U128 q1 = dividend / y.significand;
  const U128 r1 = dividend - q1 * y.significand;
  // r1 is below the divisor, so q2 is below 2^62 and sits under q1 << 62 without overlap; together
  // they scale x / y by 2^(64 + 62).
  const U128 dividend2 = r1 << 62;
  const U128 q2 = dividend2 / y.significand;
  const bool sticky = dividend2 != q2 * y.significand;
  return roundToExtended(negative, x.exponent - y.exponent - 64 - 62, (q1 << 62) | q2, sticky);
}

std::partial_ordering SoftExtended::compareReference(SoftExtended a, SoftExtended b) {
  if (a.isNaN() || b.isNaN() || unsupported(a) || unsupported(b)) return std::partial_ordering::unordered;
  if (a.isZero() && b.isZero()) return std::partial_ordering::equivalent;
  // The biased exponent above the significand orders magnitudes; negating for the sign orders the
  // whole line. Zeros were settled first, so -0 and +0 compare equal.
  const auto key = [](SoftExtended x) {
    x = canonical(x);
    const U128 magnitude = (U128{x.biasedExponent()} << 64) | x.significand();
    return x.signBit() ? -static_cast<__int128>(magnitude) : static_cast<__int128>(magnitude);
  };
  const __int128 ka = key(a), kb = key(b);
  if (ka < kb) return std::partial_ordering::less;
  if (ka > kb) return std::partial_ordering::greater;
  return std::partial_ordering::equivalent;
}

SoftExtended sqrt(SoftExtended x) {
  if (unsupported(x)) return kDefaultNaN;
  if (x.isNaN()) return quieted(x);
  // Returns the zero unchanged, so sqrt(-0) is -0.
  if (x.isZero()) return x;
  // Any other negative, including negative infinity, is invalid.
  if (x.signBit()) return kDefaultNaN;
  if (x.isInfinite()) return x;
  const Parts p = partsOf(x);
  // v = significand * 2^shift with an even exponent left over and 127 or 128 bits, so that its
  // root has exactly 64; sqrt(v) is never a half-integer, so the remainder decides the rounding.
  const int shift = ((p.exponent - 63) & 1) != 0 ? 64 : 63;
  const U128 v = U128{p.significand} << shift;
  const std::uint64_t root = integerSqrt(v);
  const U128 remainder = v - U128{root} * root;
  // One more bit than the root: sqrt(v) exceeds root + 1/2 exactly when remainder > root, since
  // (root + 1/2)^2 = root^2 + root + 1/4. The remainder also feeds the sticky bit.
  const U128 doubled = (U128{root} << 1) | (remainder > root ? 1 : 0);
  // The leftover exponent is even, so halving it is exact; the -1 accounts for the extra bit in
  // doubled.
  return roundToExtended(false, (p.exponent - shift) / 2 - 1, doubled, remainder != 0);
}

SoftExtended fabs(SoftExtended x) {
  // Only the sign bit is cleared; NaN payloads and subnormals keep their bits.
  return SoftExtended::fromBits(x.signExponent() & SoftExtended::kExponentMask, x.significand());
}

namespace {

// floor (toFloor) or trunc of a finite non-zero value.
SoftExtended integerPart(SoftExtended x, bool toFloor) {
  const Parts p = partsOf(x);
  // The last significand bit weighs 1 or more, so the value is already whole.
  if (p.exponent >= 0) return canonical(x);
  const bool down = toFloor && p.negative;
  // With no whole bits the magnitude is below 1: floor of a negative is -1, anything else a zero
  // that keeps its sign.
  if (p.exponent <= -64) return down ? SoftExtended(-1) : zero(p.negative);
  const int shift = -p.exponent;
  U128 magnitude = p.significand >> shift;
  const bool fraction = (p.significand & ((std::uint64_t{1} << shift) - 1)) != 0;
  // Flooring a negative with a fraction moves away from zero: -2.5 gives magnitude 2, then 3, so
  // -3.
  if (down && fraction) ++magnitude;
  return roundToExtended(p.negative, 0, magnitude, false);
}

}  // namespace

SoftExtended floor(SoftExtended x) {
  if (unsupported(x)) return kDefaultNaN;
  if (x.isNaN()) return quieted(x);
  if (x.isInfinite() || x.isZero()) return x;
  return integerPart(x, true);
}

SoftExtended trunc(SoftExtended x) {
  if (unsupported(x)) return kDefaultNaN;
  if (x.isNaN()) return quieted(x);
  if (x.isInfinite() || x.isZero()) return x;
  return integerPart(x, false);
}

SoftExtended fmod(SoftExtended x, SoftExtended y) {
  if (unsupported(x) || unsupported(y)) return kDefaultNaN;
  if (x.isNaN() || y.isNaN()) return propagateNaN(x, y);
  if (x.isInfinite() || y.isZero()) return kDefaultNaN;
  if (x.isZero() || y.isInfinite()) return canonical(x);
  const Parts px = partsOf(x), py = partsOf(y);
  if (px.exponent < py.exponent || (px.exponent == py.exponent && px.significand < py.significand))
    return canonical(x);
  // significand_x * 2^(distance) mod significand_y, up to 63 binary places at a time
  std::uint64_t r = px.significand % py.significand;
  for (int distance = px.exponent - py.exponent; distance > 0;) {
    const int step = distance < 63 ? distance : 63;
    r = static_cast<std::uint64_t>((U128{r} << step) % py.significand);
    distance -= step;
  }
  // The remainder is below the divisor's significand and carries the divisor's exponent, so this
  // rounding is exact; the sign is x's.
  return roundToExtended(px.negative, py.exponent, r, false);
}

std::int64_t lround(SoftExtended x) {
  if (x.biasedExponent() == SoftExtended::kExponentMask || unsupported(x)) return INT64_MIN;
  const Parts p = partsOf(x);
  // A whole value, or zero, needs no rounding, only the range test.
  if (p.exponent >= 0 || p.significand == 0) {
    std::uint64_t magnitude;
    const bool fits = truncatedMagnitude(p, magnitude);
    return toInt64(p.negative, magnitude, fits);
  }
  const int shift = -p.exponent;
  // The significand is below 2^64, so with its last bit under 2^-64 the value is below one half
  // and rounds to 0.
  if (shift > 64) return 0;  // below one half
  // Adding half a unit before the shift rounds halves away from zero: 2.5 is 5 * 2^-1, and (5 + 1)
  // >> 1 = 3.
  const U128 magnitude = (U128{p.significand} + (U128{1} << (shift - 1))) >> shift;
  // A sum that carries past 64 bits is reported as not fitting.
  return toInt64(p.negative, static_cast<std::uint64_t>(magnitude), (magnitude >> 64) == 0);
}

}  // namespace marovel::core
