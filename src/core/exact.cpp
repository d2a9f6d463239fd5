// exact.cpp: the plain forms of the conversions, written with floor and fmod only.
#include "core/exact.hpp"

namespace marovel::core {

namespace {

// Converts an already integral value, mapping anything outside int32 (and NaN) to the indefinite value.
std::int32_t toInt32(Extended integral) {
  if (!(integral >= -2147483648.0L && integral <= 2147483647.0L)) return kIntegerIndefinite;
  return static_cast<std::int32_t>(integral);
}

}  // namespace

std::int32_t floorToIntReference(Extended value) { return toInt32(extmath::floor(value)); }

std::int32_t roundHalfEvenReference(Extended value) {
  const Extended down = extmath::floor(value);
  const Extended diff = value - down;  // exact for Extended in [0, 1)
  if (diff < 0.5L) return toInt32(down);
  if (diff > 0.5L) return toInt32(down + 1.0L);
  return toInt32(extmath::fmod(down, 2.0L) == 0.0L ? down : down + 1.0L);
}

}  // namespace marovel::core
