// sine_cosine.hpp: the sine and cosine of a float angle in double, with a proven bound on their
// error, for fast paths that settle a float result through floatWithin and fall back to
// extmath::sin and cos near a tie. Nothing here calls the C library.
#pragma once

namespace marovel::core {

// The bound on |sine - sin(x)| and |cosine - cos(x)| that sineCosineDouble keeps (absolute; the
// analysis in sine_cosine.cpp gives about 2^-49).
inline constexpr double kSineCosineDoubleError = 0x1p-46;

// sin(x) and cos(x) within kSineCosineDoubleError each, for |x| < 2^19; false (nothing written)
// for larger magnitudes, infinities and NaN.
bool sineCosineDouble(float x, double& sine, double& cosine);

}  // namespace marovel::core
