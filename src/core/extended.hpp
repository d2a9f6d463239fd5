// extended.hpp: the x87 double-extended format in software, and the Extended alias the frame
// path computes with.
// SoftExtended holds the 80-bit format's fields: a 64-bit significand with its explicit integer
// bit, a 15-bit exponent biased by 16383, and the sign. Every operation gives the bits an x87 gives
// with the precision control Linux sets (64-bit significand, round to nearest even): gradual
// underflow to subnormals, overflow to infinity, the "real indefinite" NaN for invalid operations,
// NaN operands passed on quieted. The conversions to integers give what a C++ cast from
// long double compiles to on x86-64 (truncation, and the integer indefinite when out of range).
// Nothing here uses x87 instructions or long double, so the type builds for wasm as it does here.
#pragma once

#include <cfloat>
#include <compare>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "core/isa.hpp"

namespace marovel::core {

class SoftExtended {
 public:
  static constexpr std::uint16_t kExponentBias = 16383;
  static constexpr std::uint16_t kExponentMask = 0x7FFF;
  static constexpr std::uint16_t kSignBit = 0x8000;
  static constexpr std::uint64_t kIntegerBit = 1ull << 63;
  static constexpr std::uint64_t kQuietBit = 1ull << 62;

  constexpr SoftExtended() = default;                                                    // +0
  SoftExtended(float value);                                                             // exact
  SoftExtended(double value);                                                            // exact
  SoftExtended(std::int32_t value) : SoftExtended(static_cast<std::int64_t>(value)) {}   // exact
  SoftExtended(std::int64_t value);                                                      // exact
  SoftExtended(std::uint32_t value) : SoftExtended(static_cast<std::int64_t>(value)) {}  // exact
  // Other integer types (long in wasm, where it is 32 bits; short; char) through the ones above.
  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && (std::is_signed_v<T> || sizeof(T) <= 4))
      SoftExtended(T value)
      : SoftExtended(std::is_signed_v<T> ? SoftExtended(static_cast<std::int64_t>(value))
                                         : SoftExtended(static_cast<std::uint32_t>(value))) {}
#if LDBL_MANT_DIG == 113
  // Where long double is IEEE binary128 (wasm, arm64), its literals round once more, to 64 bits,
  // here, at compile time for the constants of the frame path.
  constexpr SoftExtended(long double value)
      : SoftExtended(
            fromBinary128Bits(static_cast<std::uint64_t>(__builtin_bit_cast(unsigned __int128, value) >> 64),
                              static_cast<std::uint64_t>(__builtin_bit_cast(unsigned __int128, value)))) {}
#endif

  // The value of an 80-bit pattern: signExponent holds the sign (bit 15) and the biased exponent.
  static constexpr SoftExtended fromBits(std::uint16_t signExponent, std::uint64_t significand) {
    SoftExtended x;
    x.signExponent_ = signExponent;
    x.significand_ = significand;
    return x;
  }
  // An IEEE binary128 pattern rounded to nearest even, as the wasm long double literals are read.
  // Both formats bias the exponent by 16383 and reach the same smallest normal, so a finite value
  // keeps its biased exponent and loses the low 49 of its 112 fraction bits; a carry out of the
  // significand moves it up one binade (a subnormal becomes normal, the largest finite infinite).
  static constexpr SoftExtended fromBinary128Bits(std::uint64_t high, std::uint64_t low) {
    const auto sign = static_cast<std::uint16_t>((high >> 63) != 0 ? kSignBit : 0);
    auto biased = static_cast<std::uint16_t>((high >> 48) & kExponentMask);
    const std::uint64_t top = ((high & 0xFFFFFFFFFFFFull) << 15) | (low >> 49);  // 63 fraction bits
    const std::uint64_t rest = low & ((1ull << 49) - 1);
    if (biased == kExponentMask) {
      if (top == 0 && rest == 0) return fromBits(sign | kExponentMask, kIntegerBit);
      return fromBits(sign | kExponentMask, kIntegerBit | kQuietBit | top);  // NaN, quieted
    }
    std::uint64_t significand = (biased != 0 ? kIntegerBit : 0) | top;
    constexpr std::uint64_t kHalf = 1ull << 48;
    if (rest > kHalf || (rest == kHalf && (significand & 1) != 0)) {
      ++significand;
      if (significand == 0) {
        significand = kIntegerBit;
        ++biased;
      } else if (biased == 0 && (significand & kIntegerBit) != 0) {
        biased = 1;
      }
    }
    return fromBits(sign | biased, significand);
  }

  constexpr std::uint16_t signExponent() const { return signExponent_; }
  constexpr std::uint64_t significand() const { return significand_; }
  constexpr bool signBit() const { return (signExponent_ & kSignBit) != 0; }
  constexpr std::uint16_t biasedExponent() const { return signExponent_ & kExponentMask; }
  constexpr bool isNaN() const { return biasedExponent() == kExponentMask && (significand_ << 1) != 0; }
  constexpr bool isInfinite() const { return biasedExponent() == kExponentMask && (significand_ << 1) == 0; }
  constexpr bool isZero() const { return biasedExponent() == 0 && significand_ == 0; }

  // Rounded to nearest even; NaNs keep the top of their payload, quieted.
  explicit operator float() const;
  explicit operator double() const;
  // Truncated toward zero. Out of range (or NaN): INT32_MIN / INT64_MIN, the integer indefinite.
  explicit operator std::int32_t() const;
  explicit operator std::int64_t() const;
  // The low 32 bits of the 64-bit truncation, as the compiler converts long double to unsigned.
  explicit operator std::uint32_t() const;

  friend SoftExtended operator+(SoftExtended a, SoftExtended b) { return add(a, b, false); }
  friend SoftExtended operator-(SoftExtended a, SoftExtended b) { return add(a, b, true); }
  friend SoftExtended operator*(SoftExtended a, SoftExtended b);
  friend SoftExtended operator/(SoftExtended a, SoftExtended b);
  friend constexpr SoftExtended operator-(SoftExtended a) {
    return fromBits(a.signExponent_ ^ kSignBit, a.significand_);
  }
  friend constexpr SoftExtended operator+(SoftExtended a) { return a; }
  SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
  SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
  SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
  SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

  // IEEE comparisons: NaN is unordered, -0 == +0.
  friend std::partial_ordering operator<=>(SoftExtended a, SoftExtended b);
  friend bool operator==(SoftExtended a, SoftExtended b) { return (a <=> b) == 0; }

  // The general forms, right for every operand. The operators, conversions and comparisons above
  // work out the common case inline (normal operands, a normal result) and hand everything else
  // (zeros where they matter, subnormals, infinities, NaNs, rejected encodings, exponents far
  // apart, results that underflow or overflow) to these; the tests hold the two to each other.
  static SoftExtended fromFloatReference(float value);
  static SoftExtended fromDoubleReference(double value);
  static SoftExtended fromInt64Reference(std::int64_t value);
  static float toFloatReference(SoftExtended x);
  static double toDoubleReference(SoftExtended x);
  static std::int32_t toInt32Reference(SoftExtended x);
  static std::int64_t toInt64Reference(SoftExtended x);
  static SoftExtended addReference(SoftExtended a, SoftExtended b, bool subtract);
  static SoftExtended multiplyReference(SoftExtended a, SoftExtended b);
  static SoftExtended divideReference(SoftExtended a, SoftExtended b);
  static std::partial_ordering compareReference(SoftExtended a, SoftExtended b);

 private:
  // a + b, or a - b when subtract is set.
  static SoftExtended add(SoftExtended a, SoftExtended b, bool subtract);
  // A normal value: a biased exponent of 1 .. 0x7FFE and the integer bit set.
  constexpr bool isNormal() const {
    return static_cast<std::uint16_t>(biasedExponent() - 1) < kExponentMask - 1 &&
           (significand_ & kIntegerBit) != 0;
  }

  std::uint64_t significand_ = 0;
  std::uint16_t signExponent_ = 0;
};

// The common case of each operation, inline: normal operands whose result is normal too, worked
// out in 64-bit words (a 128-bit multiply or divide is a library call in wasm). Each gives the
// bits the general form gives; anything else goes to that form.
namespace soft_words {

inline constexpr std::uint64_t kTop = SoftExtended::kIntegerBit;
inline constexpr int kBias = SoftExtended::kExponentBias;
inline constexpr int kMaxNormal = SoftExtended::kExponentMask - 1;

// The 128-bit product of a and b from four 32-bit products.
inline void multiplyByHalves(std::uint64_t a, std::uint64_t b, std::uint64_t& high, std::uint64_t& low) {
  const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  low = (middle << 32) | (p00 & 0xFFFFFFFFu);
  high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
}

// The 128-bit product of a and b: the processor's own where it has one, else by halves.
inline void multiply(std::uint64_t a, std::uint64_t b, std::uint64_t& high, std::uint64_t& low) {
#if defined(MAROVEL_WIDE_MULTIPLY)
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  high = static_cast<std::uint64_t>(product >> 64);
  low = static_cast<std::uint64_t>(product);
#else
  multiplyByHalves(a, b, high, low);
#endif
}

// (high * 2^64 + low) / divisor and its remainder, for high < divisor and a divisor with its top
// bit set: two steps of long division in 32-bit digits, each estimated from the divisor's top
// digit and corrected at most twice.
inline std::uint64_t divide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                            std::uint64_t& remainder) {
  constexpr std::uint64_t kDigit = 1ull << 32;
  const std::uint64_t d1 = divisor >> 32, d0 = divisor & 0xFFFFFFFFu;
  const std::uint64_t n1 = low >> 32, n0 = low & 0xFFFFFFFFu;
  std::uint64_t q1 = high / d1;
  std::uint64_t rest = high - q1 * d1;
  while (q1 >= kDigit || q1 * d0 > ((rest << 32) | n1)) {
    --q1;
    rest += d1;
    if (rest >= kDigit) break;
  }
  const std::uint64_t middle = (high << 32) + n1 - q1 * divisor;  // below the divisor: exact mod 2^64
  std::uint64_t q0 = middle / d1;
  rest = middle - q0 * d1;
  while (q0 >= kDigit || q0 * d0 > ((rest << 32) | n0)) {
    --q0;
    rest += d1;
    if (rest >= kDigit) break;
  }
  remainder = (middle << 32) + n0 - q0 * divisor;
  return (q1 << 32) | q0;
}

// Whether a significand followed by the bits `rest` (nothing below them) rounds up, to nearest
// even.
inline bool roundsUp(std::uint64_t significand, std::uint64_t rest) {
  return rest > kTop || (rest == kTop && (significand & 1) != 0);
}

// The same product as one 128-bit integer.
inline unsigned __int128 product(std::uint64_t a, std::uint64_t b) {
  std::uint64_t high, low;
  multiply(a, b, high, low);
  return (static_cast<unsigned __int128>(high) << 64) | low;
}

inline std::uint16_t signOf(bool negative) { return negative ? SoftExtended::kSignBit : 0; }

}  // namespace soft_words

inline SoftExtended::SoftExtended(float value) {
  const auto bits = __builtin_bit_cast(std::uint32_t, value);
  const std::uint32_t biased = (bits >> 23) & 0xFF;
  if (biased - 1 < 254) {
    signExponent_ =
        static_cast<std::uint16_t>(soft_words::signOf((bits >> 31) != 0) | (biased - 127 + kExponentBias));
    significand_ = kIntegerBit | (std::uint64_t{bits & 0x7FFFFF} << 40);
  } else if ((bits << 1) == 0) {
    signExponent_ = soft_words::signOf((bits >> 31) != 0);
  } else {
    *this = fromFloatReference(value);
  }
}

inline SoftExtended::SoftExtended(double value) {
  const auto bits = __builtin_bit_cast(std::uint64_t, value);
  const auto biased = static_cast<std::uint32_t>((bits >> 52) & 0x7FF);
  if (biased - 1 < 2046) {
    signExponent_ =
        static_cast<std::uint16_t>(soft_words::signOf((bits >> 63) != 0) | (biased - 1023 + kExponentBias));
    significand_ = kIntegerBit | ((bits & 0xFFFFFFFFFFFFFull) << 11);
  } else if ((bits << 1) == 0) {
    signExponent_ = soft_words::signOf((bits >> 63) != 0);
  } else {
    *this = fromDoubleReference(value);
  }
}

inline SoftExtended::SoftExtended(std::int64_t value) {
  if (value == 0) return;
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const int shift = __builtin_clzll(magnitude);
  signExponent_ = static_cast<std::uint16_t>(soft_words::signOf(value < 0) | (kExponentBias + 63 - shift));
  significand_ = magnitude << shift;
}

inline SoftExtended::operator float() const {
  const int biased = biasedExponent();
  // float's normal exponents, -126 .. 127
  if (static_cast<unsigned>(biased - (kExponentBias - 126)) <= 253 && (significand_ & kIntegerBit) != 0) {
    std::uint64_t kept = significand_ >> 40;
    int exponent = biased - kExponentBias + 127;
    const std::uint64_t rest = significand_ & ((1ull << 40) - 1);
    if (rest > (1ull << 39) || (rest == (1ull << 39) && (kept & 1) != 0)) {
      if (++kept >> 24) {
        kept >>= 1;
        ++exponent;
      }
    }
    if (exponent <= 254) {
      const auto bits = (std::uint32_t{signBit()} << 31) | (static_cast<std::uint32_t>(exponent) << 23) |
                        static_cast<std::uint32_t>(kept & 0x7FFFFF);
      return __builtin_bit_cast(float, bits);
    }
  } else if (isZero()) {
    return signBit() ? -0.0f : 0.0f;
  }
  return toFloatReference(*this);
}

inline SoftExtended::operator double() const {
  const int biased = biasedExponent();
  // double's normal exponents, -1022 .. 1023
  if (static_cast<unsigned>(biased - (kExponentBias - 1022)) <= 2045 && (significand_ & kIntegerBit) != 0) {
    std::uint64_t kept = significand_ >> 11;
    std::uint64_t exponent = static_cast<std::uint64_t>(biased - kExponentBias + 1023);
    const std::uint64_t rest = significand_ & 0x7FF;
    if (rest > 0x400 || (rest == 0x400 && (kept & 1) != 0)) {
      if (++kept >> 53) {
        kept >>= 1;
        ++exponent;
      }
    }
    if (exponent <= 2046) {
      const std::uint64_t bits =
          (std::uint64_t{signBit()} << 63) | (exponent << 52) | (kept & 0xFFFFFFFFFFFFFull);
      return __builtin_bit_cast(double, bits);
    }
  } else if (isZero()) {
    return signBit() ? -0.0 : 0.0;
  }
  return toDoubleReference(*this);
}

inline SoftExtended::operator std::int32_t() const {
  const int exponent = biasedExponent() - kExponentBias;
  if (isNormal() && exponent <= 30) {
    const auto magnitude = exponent < 0 ? 0 : static_cast<std::int32_t>(significand_ >> (63 - exponent));
    return signBit() ? -magnitude : magnitude;
  }
  return toInt32Reference(*this);
}

inline SoftExtended::operator std::int64_t() const {
  const int exponent = biasedExponent() - kExponentBias;
  if (isNormal() && exponent <= 62) {
    const auto magnitude = exponent < 0 ? 0 : static_cast<std::int64_t>(significand_ >> (63 - exponent));
    return signBit() ? -magnitude : magnitude;
  }
  return toInt64Reference(*this);
}

inline SoftExtended::operator std::uint32_t() const {
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(*this));
}

inline SoftExtended SoftExtended::add(SoftExtended a, SoftExtended b, bool subtract) {
  using namespace soft_words;
  if (a.isNormal() && b.isNormal()) {
    // x is the operand of larger magnitude, y the other with its sign as added
    bool xNegative = a.signBit(), yNegative = b.signBit() != subtract;
    int exponent = a.biasedExponent(), yExponent = b.biasedExponent();
    std::uint64_t x = a.significand_, y = b.significand_;
    if (exponent < yExponent || (exponent == yExponent && x < y)) {
      std::swap(xNegative, yNegative);
      std::swap(exponent, yExponent);
      std::swap(x, y);
    }
    const int distance = exponent - yExponent;
    if (distance <= 63) {
      // y lined up under x over two words: nothing is lost
      const std::uint64_t yHigh = y >> distance;
      const std::uint64_t yLow = distance == 0 ? 0 : y << (64 - distance);
      std::uint64_t high, low;
      if (xNegative == yNegative) {
        high = x + yHigh;
        low = yLow;
        if (high < x) {  // carried out: one place down (yLow's lowest bit is always clear)
          low = (high << 63) | (low >> 1);
          high = (high >> 1) | kTop;
          ++exponent;
        }
      } else {
        low = 0 - yLow;
        high = x - yHigh - (yLow != 0 ? 1 : 0);
        if ((high | low) == 0) return SoftExtended();  // x - x is +0
        if ((high & kTop) == 0) {
          const int shift = high != 0 ? __builtin_clzll(high) : 64 + __builtin_clzll(low);
          if (exponent - shift < 1) return addReference(a, b, subtract);
          if (shift >= 64) {
            high = low << (shift - 64);
            low = 0;
          } else {
            high = (high << shift) | (low >> (64 - shift));
            low <<= shift;
          }
          exponent -= shift;
        }
      }
      if (roundsUp(high, low) && ++high == 0) {
        high = kTop;
        ++exponent;
      }
      if (exponent <= kMaxNormal)
        return fromBits(static_cast<std::uint16_t>(signOf(xNegative) | exponent), high);
    }
  }
  return addReference(a, b, subtract);
}

inline SoftExtended operator*(SoftExtended a, SoftExtended b) {
  using namespace soft_words;
  if (a.isNormal() && b.isNormal()) {
    std::uint64_t high, low;
    multiply(a.significand(), b.significand(), high, low);
    int exponent = a.biasedExponent() + b.biasedExponent() - kBias;
    if ((high & kTop) != 0) {
      ++exponent;
    } else {
      high = (high << 1) | (low >> 63);
      low <<= 1;
    }
    if (exponent >= 1) {
      if (roundsUp(high, low) && ++high == 0) {
        high = kTop;
        ++exponent;
      }
      if (exponent <= kMaxNormal)
        return SoftExtended::fromBits(
            static_cast<std::uint16_t>(signOf(a.signBit() != b.signBit()) | exponent), high);
    }
  }
  return SoftExtended::multiplyReference(a, b);
}

inline SoftExtended operator/(SoftExtended a, SoftExtended b) {
  using namespace soft_words;
  if (a.isNormal() && b.isNormal()) {
    const std::uint64_t x = a.significand(), y = b.significand();
    // x / y * 2^64 when x < y, x / y * 2^63 otherwise: a quotient of 64 bits with its top bit set
    int exponent = a.biasedExponent() - b.biasedExponent() + kBias - (x < y ? 1 : 0);
    if (exponent >= 1) {
      std::uint64_t remainder;
      std::uint64_t q = x < y ? divide(x, 0, y, remainder) : divide(x >> 1, x << 63, y, remainder);
      // the remainder against half the divisor (never exactly half: the divisor would need more
      // than 63 trailing zeros)
      if (remainder > y - remainder && ++q == 0) {
        q = kTop;
        ++exponent;
      }
      if (exponent <= kMaxNormal)
        return SoftExtended::fromBits(
            static_cast<std::uint16_t>(signOf(a.signBit() != b.signBit()) | exponent), q);
    }
  }
  return SoftExtended::divideReference(a, b);
}

inline std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) {
  const auto ordinary = [](SoftExtended x) { return x.isNormal() || x.isZero(); };
  if (ordinary(a) && ordinary(b)) {
    const bool aNegative = a.signBit() && !a.isZero(), bNegative = b.signBit() && !b.isZero();
    if (aNegative != bNegative)
      return aNegative ? std::partial_ordering::less : std::partial_ordering::greater;
    const int ea = a.biasedExponent(), eb = b.biasedExponent();
    std::partial_ordering magnitude = std::partial_ordering::equivalent;
    if (ea != eb)
      magnitude = ea < eb ? std::partial_ordering::less : std::partial_ordering::greater;
    else if (a.significand_ != b.significand_)
      magnitude =
          a.significand_ < b.significand_ ? std::partial_ordering::less : std::partial_ordering::greater;
    return aNegative ? 0 <=> magnitude : magnitude;
  }
  return SoftExtended::compareReference(a, b);
}

// Exactly rounded square root.
SoftExtended sqrt(SoftExtended x);
// Exact: |x|, the remainder of x / y truncated (sign of x), and the two integer roundings.
SoftExtended fabs(SoftExtended x);
SoftExtended fmod(SoftExtended x, SoftExtended y);
SoftExtended floor(SoftExtended x);
SoftExtended trunc(SoftExtended x);
// Nearest integer, halves away from zero, as the 64-bit long of x86-64; out of range (or NaN):
// INT64_MIN.
std::int64_t lround(SoftExtended x);
// The transcendental functions, each correctly rounded from a 128-bit evaluation.
SoftExtended sin(SoftExtended x);
SoftExtended cos(SoftExtended x);
SoftExtended tan(SoftExtended x);
SoftExtended asin(SoftExtended x);
SoftExtended atan2(SoftExtended y, SoftExtended x);

// The extended type of the frame path: the hardware's long double where the compiler says it is
// the x87 format (a 64-bit significand), the software one everywhere else (binary128 in wasm and
// on arm64, plain double on some others).
#if LDBL_MANT_DIG != 64
static_assert(LDBL_MANT_DIG == 113, "long double literals reach SoftExtended only from binary128");
#define MAROVEL_SOFT_EXTENDED 1
using Extended = SoftExtended;
#else
using Extended = long double;
#endif
// Which of the two Extended is, for code that picks a path by it (`if constexpr`): the
// preprocessor switch above stays in core, where the types and their operations are chosen.
inline constexpr bool kSoftExtended = std::is_same_v<Extended, SoftExtended>;

// The functions code written against Extended calls. The elementary functions are ours on every
// platform and correctly rounded (nearest even, 64-bit significand), so they give the same bits
// whichever Extended is: nothing here reaches the C library's maths.
namespace extmath {

Extended sin(Extended x);
Extended cos(Extended x);
Extended tan(Extended x);
Extended asin(Extended x);
Extended atan2(Extended y, Extended x);

// Which function a recorded call went to.
enum class Function : std::uint8_t { kSin, kCos, kTan, kAsin, kAtan2 };
// Sees the arguments of every call of the five functions above (b is +0 for the one-argument
// ones): tools/xtables records the scenes' arguments over the whole timeline through it. Null, the
// default, costs a load and a test per call. Set it before the frames start, not during them.
using Recorder = void (*)(Function function, SoftExtended a, SoftExtended b);
void setRecorder(Recorder recorder);

// The exact operations: one rounding or none, the same on every platform by IEEE's rules.
#if defined(MAROVEL_SOFT_EXTENDED)
using core::fabs;
using core::floor;
using core::fmod;
using core::sqrt;
using core::trunc;
#else
inline long double sqrt(long double x) { return __builtin_sqrtl(x); }
inline long double fabs(long double x) { return __builtin_fabsl(x); }
inline long double fmod(long double x, long double y) { return __builtin_fmodl(x, y); }
inline long double floor(long double x) { return __builtin_floorl(x); }
inline long double trunc(long double x) { return __builtin_truncl(x); }
#endif
// Nearest integer, halves away from zero, as a 64-bit integer whatever the size of long;
// out of range (or NaN): INT64_MIN.
std::int64_t lround(Extended x);

}  // namespace extmath

}  // namespace marovel::core
