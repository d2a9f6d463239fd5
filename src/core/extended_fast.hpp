// extended_fast.hpp: the hardware type's fast sine, cosine, arctangent and arcsine (not a public header).
// Only where long double is the x87 format; the software type has no use for it.
#pragma once

#include "core/extended.hpp"

#if !defined(MAROVEL_SOFT_EXTENDED)

namespace marovel::core::extended_fast {

// The bound the fast evaluation keeps on its error, relative to the result, besides an absolute
// 2^-140 from the reduction (see extended_fast.cpp).
inline constexpr int kFastErrorBits = 72;

// sin(x), or cos(x) when `cosine` is set, correctly rounded, for 2^-20 <= |x| < 2^14: true and the
// result in `out` when the fast evaluation decides the rounding, false (out untouched) when the
// argument is outside that range or the result lies too near a rounding boundary.
bool sineOrCosine(long double x, bool cosine, long double& out);

// The fast evaluation before its rounding: the result as an unevaluated sum high + low, and the
// bound on its error; false outside the range. For the tests that hold it to MPFR.
bool sineOrCosineParts(long double x, bool cosine, long double& high, long double& low, long double& bound);

// atan2(y, x) and asin(x) the same way: for finite arguments between 2^-8000 and 2^8000 in
// magnitude whose ratio lies within 2^60 of 1 (asin: 2^-33 <= |x| < 1); false otherwise and near
// a rounding boundary.
bool arctangent2(long double y, long double x, long double& out);
bool arcsine(long double x, long double& out);
bool arctangent2Parts(long double y, long double x, long double& high, long double& low, long double& bound);
bool arcsineParts(long double x, long double& high, long double& low, long double& bound);

}  // namespace marovel::core::extended_fast

#endif
