// extended_exact.hpp: the elementary functions of SoftExtended worked out as wide as it takes to
// round them correctly (not a public header; extended_math.cpp calls it near a rounding tie).
#pragma once

#include "core/extended.hpp"

namespace marovel::core::extended_exact {

using Function = extmath::Function;

// Each evaluation at 64 N bits is trusted to within 2^-(64 N - kErrorSlackBits) of the exact value,
// relative (the truncations of an evaluation add up to well under 2^12 units of its last bit).
inline constexpr int kErrorSlackBits = 24;

// The 128-bit evaluation's bound on its relative error: a result within 2^-kWideErrorBits of a
// rounding boundary goes to exactly() below.
inline constexpr int kWideErrorBits = 110;

// The 128-bit evaluation before its rounding, value = significand * 2^exponent: for the tests
// that hold it to its bound.
struct WideValue {
  bool negative;
  int exponent;
  unsigned __int128 significand;
};
WideValue wideEvaluation(Function f, SoftExtended a, SoftExtended b);

// Constants of the hardware type's fast paths, each as the nearest 64-bit value and the nearest
// to what is left (their sum within 2^-124 of the value): sin, cos and atan of j/64, and pi/2.
struct ExtendedPair {
  SoftExtended high, low;
};
ExtendedPair sineOfSixtyFourths(int j);
ExtendedPair cosineOfSixtyFourths(int j);
ExtendedPair arctangentOfSixtyFourths(int j);
ExtendedPair halfPiPair();

// f(a), or atan2(a, b), correctly rounded, for finite arguments past each function's special cases
// (zeros, infinities, NaNs, asin beyond [-1, 1]): at 256 bits, else 512, else 1,024.
SoftExtended exactly(Function f, SoftExtended a, SoftExtended b);

// The nearest 64-bit value to the evaluation at 64 * words bits (4, 8 or 16 words), with no test
// that it decides the rounding: what the tests hold the faster evaluations to.
SoftExtended nearestAt(int words, Function f, SoftExtended a, SoftExtended b);

}  // namespace marovel::core::extended_exact
