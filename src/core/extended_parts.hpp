// extended_parts.hpp: the pieces extended.cpp and extended_math.cpp share (not a public header).
// A finite SoftExtended is taken apart into sign, exponent and integer significand, worked on
// exactly in 128-bit integers, and put back together by one rounding: roundToExtended.
#pragma once

#include <cstdint>

#include "core/extended.hpp"

namespace marovel::core::extended_parts {

using U128 = unsigned __int128;

// The exponent of the significand's lowest bit in a subnormal (and the smallest normal).
inline constexpr int kLowestBitExponent = 1 - SoftExtended::kExponentBias - 63;

// A finite value: significand * 2^exponent. Normalized (bit 63 set) unless it is zero.
struct Parts {
  bool negative;
  int exponent;
  std::uint64_t significand;
};

inline int bitLength(std::uint64_t v) { return v == 0 ? 0 : 64 - __builtin_clzll(v); }
inline int bitLength(U128 v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  return high != 0 ? 64 + bitLength(high) : bitLength(static_cast<std::uint64_t>(v));
}

// The parts of a finite x; subnormals are shifted up to a normalized significand.
inline Parts partsOf(SoftExtended x) {
  const int biased = x.biasedExponent();
  Parts p{x.signBit(), (biased == 0 ? 1 : biased) - SoftExtended::kExponentBias - 63, x.significand()};
  if (p.significand != 0 && (p.significand & SoftExtended::kIntegerBit) == 0) {
    const int shift = 64 - bitLength(p.significand);
    p.significand <<= shift;
    p.exponent -= shift;
  }
  return p;
}

// (significand + e) * 2^exponent rounded to the 64-bit significand, nearest even, with gradual
// underflow and overflow to infinity; e is 0 when sticky is false and lies in (0, 1) when true.
// NOTE: an inexact caller passes at least 66 significant bits, so that e sits below the
// rounding bit.
SoftExtended roundToExtended(bool negative, int exponent, U128 significand, bool sticky);

// The "real indefinite" the x87 gives for invalid operations: a negative quiet NaN.
inline constexpr SoftExtended kDefaultNaN =
    SoftExtended::fromBits(SoftExtended::kSignBit | SoftExtended::kExponentMask,
                           SoftExtended::kIntegerBit | SoftExtended::kQuietBit);

// Encodings the x87 rejects as invalid operands (unnormals, pseudo-NaNs, pseudo-infinities): a
// non-zero exponent without the integer bit. No operation produces them; given one, every
// operation returns the real indefinite (or the integer indefinite), as the x87 does.
inline bool unsupported(SoftExtended x) {
  return x.biasedExponent() != 0 && (x.significand() & SoftExtended::kIntegerBit) == 0;
}

// A pseudo-denormal (a zero exponent with the integer bit set) has the value of exponent 1, and
// the x87 writes it back that way.
inline SoftExtended canonical(SoftExtended x) {
  if (x.biasedExponent() != 0 || (x.significand() & SoftExtended::kIntegerBit) == 0) return x;
  return SoftExtended::fromBits(x.signExponent() | 1, x.significand());
}

inline SoftExtended quieted(SoftExtended nan) {
  return SoftExtended::fromBits(nan.signExponent(), nan.significand() | SoftExtended::kQuietBit);
}

// The NaN an operation on a and b returns, at least one of them a NaN: a signalling NaN is
// quieted; of two NaNs the quiet one wins, then the larger significand.
SoftExtended propagateNaN(SoftExtended a, SoftExtended b);

inline SoftExtended infinity(bool negative) {
  return SoftExtended::fromBits(
      static_cast<std::uint16_t>((negative ? SoftExtended::kSignBit : 0) | SoftExtended::kExponentMask),
      SoftExtended::kIntegerBit);
}
inline SoftExtended zero(bool negative) {
  return SoftExtended::fromBits(negative ? SoftExtended::kSignBit : 0, 0);
}

}  // namespace marovel::core::extended_parts
