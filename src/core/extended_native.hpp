// extended_native.hpp: the bridge between the hardware's x87 long double and SoftExtended, bit for
// bit, for the checks and tools that hold one against the other. Only where long double is the
// x87 double-extended format (the browser build has no such hardware type).
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

#include "core/extended.hpp"

#if !defined(MAROVEL_SOFT_EXTENDED)

namespace marovel::core {

// The same 80 bits as a SoftExtended.
inline SoftExtended softFromNative(long double v) {
  std::uint64_t significand;
  std::uint16_t signExponent;
  std::memcpy(&significand, &v, 8);
  std::memcpy(&signExponent, reinterpret_cast<const char*>(&v) + 8, 2);
  return SoftExtended::fromBits(signExponent, significand);
}

// The same 80 bits as the hardware's long double.
inline long double nativeFromSoft(SoftExtended s) {
  long double v = 0;
  const std::uint64_t significand = s.significand();
  const std::uint16_t signExponent = s.signExponent();
  std::memcpy(&v, &significand, 8);
  std::memcpy(reinterpret_cast<char*>(&v) + 8, &signExponent, 2);
  return v;
}

}  // namespace marovel::core

#endif
