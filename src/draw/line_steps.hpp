// line_steps.hpp: how the glow and additive lines split a line into steps. A line whose ends lie
// (dx, dy) apart in 16.16 takes n = its length in pixels, rounded to nearest with ties to even,
// steps of (dx / n, dy / n), each quotient truncated. The plain forms work in Extended and in
// 64-bit division; the fast forms, used in the per-edge and per-line code, give the same numbers
// from integers and doubles alone, so no x87 conversion (and no switch of its rounding mode) sits
// on the drawing paths. The tests hold each fast form to its plain form.
#pragma once

#include <cmath>
#include <cstdint>

namespace marovel::draw {

// The step count in Extended: round-half-even of sqrt((dx / 65536)^2 + (dy / 65536)^2). The
// squares and their sum are exact there (the sum is at most 2^63).
std::int32_t lineStepCountReference(std::int32_t dx, std::int32_t dy);

// a / n truncated toward zero, through 64 bits, so that INT32_MIN / -1 wraps instead of trapping.
std::int32_t lineStepReference(std::int32_t a, std::int32_t n);

// The step count from integers. The length is L = sqrt(N) / 2^16 with N = dx^2 + dy^2, an exact
// integer of at most 2^63. The Extended form rounds L to nearest, ties to even, and its square
// root never lands L on a half it is not on: a half k + 1/2 is sqrt(H) / 2^16 with
// H = (2k + 1)^2 * 2^30 an integer, so when N != H, |L - (k + 1/2)| >= 2^-16 / (sqrt(N) + sqrt(H))
// > 2^-49, half a unit in the last place of L < 2^16 in Extended. So the count is round(L)
// exactly. With j = floor(2L): an even j gives j / 2; an odd j gives (j + 1) / 2 unless 2L == j,
// a tie, which takes the even neighbour. 2L = sqrt(N / 2^30), so j = floor(sqrt(floor(N / 2^30))),
// and the double square root of that integer (below 2^34) never rounds up to the next whole
// number, so truncating it gives j.
inline std::int32_t lineStepCount(std::int32_t dx, std::int32_t dy) {
  const std::uint64_t n =
      static_cast<std::uint64_t>(std::int64_t{dx} * dx) + static_cast<std::uint64_t>(std::int64_t{dy} * dy);
  const auto j = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(n >> 30)));
  const std::uint32_t k = j >> 1;
  if ((j & 1u) == 0) return static_cast<std::int32_t>(k);
  const bool tie = (std::uint64_t{j} * j) << 30 == n;
  return static_cast<std::int32_t>(tie ? k + (k & 1u) : k + 1);
}

// a / n truncated toward zero, for n >= 1 (a step count; no quotient can overflow then). One double
// division: a quotient that is not whole lies at least 1 / n > 2^-16 from the nearest whole number
// (n <= 46,341 for any 16.16 line), far beyond the division's rounding error (|a| / n * 2^-53 <
// 2^-22), so truncating the double quotient gives the exact one.
inline std::int32_t lineStep(std::int32_t a, std::int32_t n) {
  return static_cast<std::int32_t>(static_cast<double>(a) / static_cast<double>(n));
}

}  // namespace marovel::draw
