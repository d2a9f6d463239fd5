// wrap_int.hpp: 32-bit two's-complement sums, differences and products.
// Positions far off screen wrap as the fixed-point maths always has, without the undefined
// behaviour of a signed overflow.
#pragma once

#include <cstdint>

namespace marovel::core {

// a + b, wrapped to 32 bits.
inline std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// a - b, wrapped to 32 bits.
inline std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// a * b, wrapped to 32 bits.
inline std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

}  // namespace marovel::core
