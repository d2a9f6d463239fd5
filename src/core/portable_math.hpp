// portable_math.hpp: the project's own elementary functions in double, for forge and the music path.
// Every function here is built from IEEE basic operations on double (+ - * / and sqrt, correctly
// rounded on every processor, with -ffp-contract=off), integer operations and bit casts: no long
// double, no call to the C library's maths, no table filled at run time. So each gives the same
// bits on x86-64, arm64 and in the browser. Each is within 1 ulp of the true result (0.54 ulp at
// most, 0.5 and a little for most: the bounds are in portable_math.cpp). The float forms evaluate
// the double function on the float argument and round once to float.
// Special values (zeros, infinities, NaN) follow C99's Annex F for each function.
#pragma once

#include <cstdint>

namespace marovel::core::pmath {

// sin, cos and tan of x in radians. Arguments are reduced exactly (by 2^-120-accurate pieces of
// pi/2 below 2^20, by the bits of 2/pi above, so huge arguments are reduced exactly too).
double sin(double x);
double cos(double x);
double tan(double x);
// atan(x) in [-pi/2, pi/2]; atan2(y, x) in [-pi, pi], the angle of the point (x, y).
double atan(double x);
double atan2(double y, double x);
// e^x; log(x) natural, log2(x), log10(x) (exact at the powers of 2 and 10 that are doubles).
double exp(double x);
double log(double x);
double log2(double x);
double log10(double x);
// x^y (exact where the result is a double, as in pow(2, 10) or pow(9, 0.5)).
double pow(double x, double y);
// tanh(x); hypot(x, y) = sqrt(x^2 + y^2) without overflow or underflow on the way.
double tanh(double x);
double hypot(double x, double y);

// The float forms: the double function of the same float arguments, rounded once to float.
float sin(float x);
float cos(float x);
float tan(float x);
float atan(float x);
float atan2(float y, float x);
float exp(float x);
float log(float x);
float log2(float x);
float log10(float x);
float pow(float x, float y);
float tanh(float x);
float hypot(float x, float y);

// The nearest whole number, halves away from zero (as C's round); infinities and NaN unchanged.
// Exact.
double round(double x);
float round(float x);
// The nearest integer, halves away from zero, as a 64-bit integer whatever the size of long (as
// C's llround); INT64_MIN where that is out of range, and for NaN. Exact.
std::int64_t lround(double x);

}  // namespace marovel::core::pmath
