// bounded.hpp: a float, or a floor, decided from a double that approximates an extended result.
// A fast path may compute in double what the plain form computes in extended precision and then
// rounds to float. When it knows a bound on how far its double can lie from the extended value,
// and every real within that bound of the double rounds to one and the same float, that float is
// the plain form's. Otherwise (too near a tie between two floats, or outside the range where the
// bound holds) the fast path falls back to the plain form.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace marovel::core {

// True with `out` set when every real within `bound` of v rounds to the float `out` (nearest,
// ties to even). False for NaN, zeros (their sign may not be known), magnitudes below 2^-900
// (where a double product may have lost bits to underflow that the extended one kept) and above
// 2^127. The test widens the interval by twice the larger of the bound and 2^-50 |v|, so that the
// two double subtractions forming its ends cannot land inside it.
inline bool floatWithin(double v, double bound, float& out) {
  const double magnitude = std::fabs(v);
  if (!(magnitude >= 0x1p-900 && magnitude <= 0x1p127)) return false;
  const double margin = 2 * std::max(bound, magnitude * 0x1p-50);
  const auto low = static_cast<float>(v - margin);
  const auto high = static_cast<float>(v + margin);
  if (__builtin_bit_cast(std::uint32_t, low) != __builtin_bit_cast(std::uint32_t, high)) return false;
  out = low;
  return true;
}

// True with `out` set when every real within `bound` of v has one and the same floor, and it lies
// in the signed 32-bit range; false otherwise (NaN included). The interval is widened as in
// floatWithin.
inline bool floorWithin(double v, double bound, std::int32_t& out) {
  const double margin = 2 * std::max(bound, std::fabs(v) * 0x1p-50);
  const double low = std::floor(v - margin);
  if (!(low == std::floor(v + margin) && low >= -2147483648.0 && low < 2147483648.0)) return false;
  out = static_cast<std::int32_t>(low);
  return true;
}

}  // namespace marovel::core
