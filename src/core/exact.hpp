// exact.hpp: the float-to-integer conversions every unit uses.
// All arithmetic that the presentation fixes to the bit goes through these helpers, so the
// rounding rule of each conversion is written once and tested once. They sit in inner loops, so
// they are inline. Where long double is the x87 extended type, they round in the default
// round-to-nearest-even mode, which the program never changes, correct the result by one where
// the rule asks for it, and store the whole number that is left: no switch of the x87 control
// word (the compiler's own conversion switches it to truncation and back around every store,
// which stalls, and by how much depends on where the stack happens to lie). Elsewhere they work
// in the software extended type, which rounds the same way.
#pragma once

#include <cfloat>
#include <cstdint>

#include "core/extended.hpp"
#include "core/isa.hpp"

namespace marovel::core {

// The value an x87 conversion stores when the result does not fit in 32 bits (or is NaN):
// the "integer indefinite". Out-of-range conversions give this instead of undefined behaviour.
inline constexpr std::int32_t kIntegerIndefinite = INT32_MIN;

#if defined(MAROVEL_SIMD_X87) && !defined(MAROVEL_SOFT_EXTENDED)
#define MAROVEL_X87_WHOLE 1
#endif

namespace exact_detail {

// The nearest whole number to v, ties to even, for |v| < 2^62: adding 1.5 * 2^63 lands in
// [2^63, 2^64), where the 64-bit significand has no fraction left, so the addition rounds v in the
// current (default) mode, and taking the constant off again is exact.
inline Extended nearestWhole(Extended v) {
#if defined(MAROVEL_X87_WHOLE) || defined(MAROVEL_SOFT_EXTENDED)
  constexpr Extended kShift = 0x1.8p63L;
  return (v + kShift) - kShift;  // without -ffast-math the compiler keeps both steps
#else
  return __builtin_rintl(v);
#endif
}

// A whole long double within int32 as an int32. fistp rounds by the current mode, which cannot
// change a whole number, so the control word stays as it is.
inline std::int32_t storeWhole(Extended whole) {
#if defined(MAROVEL_X87_WHOLE)
  std::int32_t i;
  asm("fistpl %0" : "=m"(i) : "t"(whole) : "st");
  return i;
#else
  return static_cast<std::int32_t>(whole);
#endif
}

#if defined(MAROVEL_SOFT_EXTENDED)
// The whole part of a normal software extended value below 2^31 in magnitude, and its fraction's
// bits from the top (2^63 is one half). False for anything else (zeros, subnormals, larger values,
// infinities, NaNs), which the general form takes.
inline bool splitSmall(const SoftExtended& v, std::uint64_t& whole, std::uint64_t& fraction) {
  const int exponent = v.biasedExponent() - SoftExtended::kExponentBias;
  if (v.biasedExponent() == 0 || (v.significand() & SoftExtended::kIntegerBit) == 0 || exponent > 30)
    return false;
  if (exponent < 0) {
    whole = 0;
    // below one half the fraction's top bits are all that matter: any bit below the half
    fraction = exponent == -1 ? v.significand() : 1;
    return true;
  }
  whole = v.significand() >> (63 - exponent);
  fraction = v.significand() << (exponent + 1);
  return true;
}
#endif

}  // namespace exact_detail

// truncation toward zero, as a signed 32-bit integer (kIntegerIndefinite when out of range).
inline std::int32_t truncToInt(Extended value) {
  // NaN fails both comparisons
  if (!(value > -2147483649.0L && value < 2147483648.0L)) return kIntegerIndefinite;
  Extended r = exact_detail::nearestWhole(value);
  if (value >= 0.0L) {
    if (r > value) r -= 1.0L;
  } else if (r < value) {
    r += 1.0L;
  }
  return exact_detail::storeWhole(r);
}

// floor toward minus infinity, as a signed 32-bit integer (kIntegerIndefinite when out of range).
inline std::int32_t floorToInt(Extended value) {
#if defined(MAROVEL_SOFT_EXTENDED)
  if (std::uint64_t whole, fraction; exact_detail::splitSmall(value, whole, fraction)) {
    const auto w = static_cast<std::int32_t>(whole);
    return value.signBit() ? -w - (fraction != 0 ? 1 : 0) : w;
  }
#endif
  if (!(value >= -2147483648.0L && value < 2147483648.0L)) return kIntegerIndefinite;
  Extended r = exact_detail::nearestWhole(value);
  if (r > value) r -= 1.0L;
  return exact_detail::storeWhole(r);
}

// round to nearest, ties to even, as a signed 32-bit integer (kIntegerIndefinite when out of range).
inline std::int32_t roundHalfEven(Extended value) {
#if defined(MAROVEL_SOFT_EXTENDED)
  if (std::uint64_t whole, fraction; exact_detail::splitSmall(value, whole, fraction)) {
    constexpr std::uint64_t kHalf = 1ull << 63;
    const std::uint64_t nearest =
        whole + ((fraction > kHalf || (fraction == kHalf && (whole & 1) != 0)) ? 1 : 0);
    if (value.signBit()) return static_cast<std::int32_t>(0 - static_cast<std::int64_t>(nearest));
    if (nearest <= 2147483647u) return static_cast<std::int32_t>(nearest);
  }
#endif
  // Beyond 2^32 in magnitude the rounding is out of range anyway; NaN fails the test too.
  if (!(value > -4294967296.0L && value < 4294967296.0L)) return kIntegerIndefinite;
  const Extended r = exact_detail::nearestWhole(value);
  if (!(r >= -2147483648.0L && r <= 2147483647.0L)) return kIntegerIndefinite;
  return exact_detail::storeWhole(r);
}

// The same three rules written with floor and fmod alone, independent of the rounding mode; the
// tests hold the inline forms to these.
std::int32_t floorToIntReference(Extended value);
std::int32_t roundHalfEvenReference(Extended value);

// floor division of signed integers: floorDiv(-1, 2) == -1.
constexpr std::int32_t floorDiv(std::int32_t a, std::int32_t b) {
  const std::int32_t q = a / b;
  return (q * b != a && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The 32-bit float value of pi used wherever degrees become radians.
inline constexpr float kPi = 3.1415927f;

}  // namespace marovel::core
