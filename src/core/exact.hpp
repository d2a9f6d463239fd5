// exact.hpp: the float-to-integer conversions every unit uses.
// All arithmetic that the presentation fixes to the bit goes through these helpers, so the
// rounding rule of each conversion is written once and tested once. They sit in inner loops, so
// they are inline and use the processor's own conversions: truncation, and rounding in the
// default round-to-nearest-even mode, which the program never changes.
#pragma once

#include <cstdint>

namespace marovel::core {

// The value an x87 conversion stores when the result does not fit in 32 bits (or is NaN):
// the "integer indefinite". Out-of-range conversions give this instead of undefined behaviour.
inline constexpr std::int32_t kIntegerIndefinite = INT32_MIN;

// truncation toward zero, as a signed 32-bit integer (kIntegerIndefinite when out of range).
inline std::int32_t truncToInt(long double value) {
  // NaN fails both comparisons
  if (!(value > -2147483649.0L && value < 2147483648.0L)) return kIntegerIndefinite;
  return static_cast<std::int32_t>(value);
}

// floor toward minus infinity, as a signed 32-bit integer (kIntegerIndefinite when out of range).
inline std::int32_t floorToInt(long double value) {
  if (!(value >= -2147483648.0L && value < 2147483648.0L)) return kIntegerIndefinite;
  const std::int32_t t = static_cast<std::int32_t>(value);
  return static_cast<long double>(t) > value ? t - 1 : t;
}

// round to nearest, ties to even, as a signed 32-bit integer (kIntegerIndefinite when out of range).
inline std::int32_t roundHalfEven(long double value) {
  const long double r = __builtin_rintl(value);  // ties to even in the default rounding mode
  if (!(r >= -2147483648.0L && r <= 2147483647.0L)) return kIntegerIndefinite;
  return static_cast<std::int32_t>(r);
}

// The same three rules written with floor and fmod alone, independent of the rounding mode; the
// tests hold the inline forms to these.
std::int32_t floorToIntReference(long double value);
std::int32_t roundHalfEvenReference(long double value);

// floor division of signed integers: floorDiv(-1, 2) == -1.
constexpr std::int32_t floorDiv(std::int32_t a, std::int32_t b) {
  const std::int32_t q = a / b;
  return (q * b != a && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The 32-bit float value of pi used wherever degrees become radians.
inline constexpr float kPi = 3.1415927f;

}  // namespace marovel::core
