// exact.hpp: the float-to-integer conversions every unit uses.
// All arithmetic that the presentation fixes to the bit goes through these helpers, so the
// rounding rule of each conversion is written once and tested once.
#pragma once

#include <cstdint>

namespace marovel::core {

// The value an x87 conversion stores when the result does not fit in 32 bits (or is NaN):
// the "integer indefinite". Out-of-range conversions give this instead of undefined behaviour.
inline constexpr std::int32_t kIntegerIndefinite = INT32_MIN;

// floor toward minus infinity, as a signed 32-bit integer (kIntegerIndefinite when out of range).
std::int32_t floorToInt(long double value);

// round to nearest, ties to even, as a signed 32-bit integer (kIntegerIndefinite when out of range).
std::int32_t roundHalfEven(long double value);

// truncation toward zero, as a signed 32-bit integer (kIntegerIndefinite when out of range).
std::int32_t truncToInt(long double value);

// floor division of signed integers: floorDiv(-1, 2) == -1.
constexpr std::int32_t floorDiv(std::int32_t a, std::int32_t b) {
  const std::int32_t q = a / b;
  return (q * b != a && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The 32-bit float value of pi used wherever degrees become radians.
inline constexpr float kPi = 3.1415927f;

}  // namespace marovel::core
