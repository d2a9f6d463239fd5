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

namespace marovel::core {

class SoftExtended {
 public:
  static constexpr std::uint16_t kExponentBias = 16383;
  static constexpr std::uint16_t kExponentMask = 0x7FFF;
  static constexpr std::uint16_t kSignBit = 0x8000;
  static constexpr std::uint64_t kIntegerBit = 1ull << 63;
  static constexpr std::uint64_t kQuietBit = 1ull << 62;

  constexpr SoftExtended() = default;  // +0
  SoftExtended(float value);           // exact
  SoftExtended(double value);          // exact
  SoftExtended(std::int32_t value);    // exact
  SoftExtended(std::int64_t value);    // exact
  SoftExtended(std::uint32_t value);   // exact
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
      : SoftExtended(fromBinary128Bits(static_cast<std::uint64_t>(__builtin_bit_cast(unsigned __int128, value) >> 64),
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
  constexpr bool isNaN() const {
    return biasedExponent() == kExponentMask && (significand_ << 1) != 0;
  }
  constexpr bool isInfinite() const {
    return biasedExponent() == kExponentMask && (significand_ << 1) == 0;
  }
  constexpr bool isZero() const { return biasedExponent() == 0 && significand_ == 0; }

  // Rounded to nearest even; NaNs keep the top of their payload, quieted.
  explicit operator float() const;
  explicit operator double() const;
  // Truncated toward zero. Out of range (or NaN): INT32_MIN / INT64_MIN, the integer indefinite.
  explicit operator std::int32_t() const;
  explicit operator std::int64_t() const;
  // The low 32 bits of the 64-bit truncation, as the compiler converts long double to unsigned.
  explicit operator std::uint32_t() const;

  friend SoftExtended operator+(SoftExtended a, SoftExtended b);
  friend SoftExtended operator-(SoftExtended a, SoftExtended b);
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
  friend bool operator==(SoftExtended a, SoftExtended b);

 private:
  std::uint64_t significand_ = 0;
  std::uint16_t signExponent_ = 0;
};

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
// NOTE: code written against Extended calls the functions below (extmath::sin, ...), which
// resolve to the C library where Extended is long double and to the software ones elsewhere.
#if LDBL_MANT_DIG != 64
static_assert(LDBL_MANT_DIG == 113, "long double literals reach SoftExtended only from binary128");
#define MAROVEL_SOFT_EXTENDED 1
using Extended = SoftExtended;
#else
using Extended = long double;
#endif

namespace extmath {
#if defined(MAROVEL_SOFT_EXTENDED)
using core::asin;
using core::atan2;
using core::cos;
using core::fabs;
using core::floor;
using core::fmod;
using core::lround;
using core::sin;
using core::sqrt;
using core::tan;
using core::trunc;
#else
inline long double sin(long double x) { return __builtin_sinl(x); }
inline long double cos(long double x) { return __builtin_cosl(x); }
inline long double tan(long double x) { return __builtin_tanl(x); }
inline long double asin(long double x) { return __builtin_asinl(x); }
inline long double atan2(long double y, long double x) { return __builtin_atan2l(y, x); }
inline long double sqrt(long double x) { return __builtin_sqrtl(x); }
inline long double fabs(long double x) { return __builtin_fabsl(x); }
inline long double fmod(long double x, long double y) { return __builtin_fmodl(x, y); }
inline long double floor(long double x) { return __builtin_floorl(x); }
inline long double trunc(long double x) { return __builtin_truncl(x); }
inline std::int64_t lround(long double x) { return __builtin_lroundl(x); }
#endif
}  // namespace extmath

}  // namespace marovel::core
