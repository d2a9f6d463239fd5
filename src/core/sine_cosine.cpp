// sine_cosine.cpp: the sine and cosine of a float in double, reduced by pi/2 in two parts and
// summed as Taylor series.
//
// The error, with u = 2^-53:
// - Reduction. k is a whole number near x 2/pi (|k| < 2^19 + 1), and r = (x - k P1) - k P2 with
//   P1 = pi/2 cut to 33 bits and P2 = the next bits rounded to double. k P1 is exact (52 bits); so
//   is x - k P1: for k != 0 both terms are multiples of 2^-32 (x is a float of magnitude above
//   1/2) and the difference lies below 1. k P2 rounds by u |k P2| < 2^-67, P2 misses pi/2 - P1
//   by at most 2^-87 (2^-67 times |k|), and the last subtraction rounds by u |r| <= 0.8 u: r is
//   within u of x - k pi/2, and |r| <= 0.79.
// - Series. sin r = r + r^3 S(r^2) to the r^17 term and cos r = 1 + r^2 C(r^2) to the r^18 term;
//   for |r| <= 0.8 the first terms left out are below 2^-62 (the series alternate and fall).
//   Horner's scheme over n <= 9 coefficients (each rounded to double) after the square rounds
//   each partial result by at most 2 (n + 2) u relative to the sum of the terms' magnitudes,
//   which is below sinh 0.8 - 0.8 < 0.089 for the sine's tail and cosh 0.8 - 1 < 0.34 for the
//   cosine's: 22 u times those is below 2 u and 7.5 u, and the final sums round by u.
// So each result is within 3 u (sine) or 9.5 u (cosine) of the true value, below 2^-49;
// kSineCosineDoubleError keeps eight times that.
#include "core/sine_cosine.hpp"

#include <cmath>
#include <cstdint>

namespace marovel::core {
namespace {

constexpr double kTwoOverPi = 0.63661977236758134308;
constexpr double kHalfPiHigh = 1.57079632673412561417e+00;  // pi/2 cut to 33 bits
constexpr double kHalfPiLow = 6.07710050650619224932e-11;   // pi/2 - kHalfPiHigh, rounded
constexpr float kLargest = 0x1p19f;

// r + r^3 S(r^2), Taylor to the r^17 term.
inline double sineSeries(double r, double z) {
  const double s =
      -1.0 / 6 +
      z * (1.0 / 120 +
           z * (-1.0 / 5040 +
                z * (1.0 / 362880 +
                     z * (-1.0 / 39916800 + z * (1.0 / 6227020800 + z * (-1.0 / 1307674368000 +
                                                                         z * (1.0 / 355687428096000)))))));
  return r + r * z * s;
}

// 1 + r^2 C(r^2), Taylor to the r^18 term.
inline double cosineSeries(double z) {
  const double c =
      -1.0 / 2 +
      z * (1.0 / 24 +
           z * (-1.0 / 720 +
                z * (1.0 / 40320 + z * (-1.0 / 3628800 +
                                        z * (1.0 / 479001600 + z * (-1.0 / 87178291200 +
                                                                    z * (1.0 / 20922789888000 +
                                                                         z * (-1.0 / 6402373705728000))))))));
  return 1.0 + z * c;
}

}  // namespace

bool sineCosineDouble(float x, double& sine, double& cosine) {
  if (!(std::fabs(x) < kLargest)) return false;
  const double xd = x;
  const double q = xd * kTwoOverPi;
  // Any whole number near q serves: the series hold a little beyond pi/4.
  const auto k = static_cast<std::int32_t>(q + (q >= 0 ? 0.5 : -0.5));
  const double kd = k;
  const double r = (xd - kd * kHalfPiHigh) - kd * kHalfPiLow;
  const double z = r * r;
  const double s = sineSeries(r, z);
  const double c = cosineSeries(z);
  switch (static_cast<std::uint32_t>(k) & 3u) {
    case 0:
      sine = s;
      cosine = c;
      break;
    case 1:
      sine = c;
      cosine = -s;
      break;
    case 2:
      sine = -s;
      cosine = -c;
      break;
    default:
      sine = -c;
      cosine = s;
      break;
  }
  return true;
}

}  // namespace marovel::core
