// sine_path.cpp: the path patterns. Each term is computed in Extended, rounded to the nearest
// integer (ties to even) on its own, and the two terms are summed in 32 bits and cut to 16.
#include "effects/sine_path.hpp"

#include <cmath>

#include "core/exact.hpp"

namespace marovel::effects {
namespace {

// One pattern: sine frequency and amplitude factor, cosine frequency and amplitude factor.
struct PathTerms {
  core::Extended sineFreq;
  std::int32_t sineGain;
  core::Extended cosineFreq;
  std::int32_t cosineGain;
};

constexpr int kPatternCount = 11;

// NOTE: rows 5, 10 and 11 of the horizontal table repeat rows 1, 7 and 8; keep them in step.
constexpr PathTerms kPathX[kPatternCount] = {
    {0.045L, 1, 0.032L, 2}, {0.025L, 1, 0.022L, 2},  {0.015L, 2, 0.032L, 2},  {0.015L, 1, 0.022L, 2},
    {0.045L, 1, 0.032L, 2}, {0.1L, 1, 0.022L, 1},    {0.0401L, 2, 0.042L, 2}, {0.0101L, 1, 0.042L, 2},
    {0.035L, 2, 0.032L, 2}, {0.0401L, 2, 0.042L, 2}, {0.0101L, 1, 0.042L, 2},
};

constexpr PathTerms kPathY[kPatternCount] = {
    {0.041L, 1, 0.01L, 1}, {0.021L, 1, 0.07L, 1}, {0.01L, 1, 0.04L, 1},  {0.021L, 1, 0.02L, 1},
    {0.021L, 1, 0.07L, 1}, {0.021L, 1, 0.02L, 1}, {0.031L, 1, 0.04L, 1}, {0.021L, 1, 0.02L, 1},
    {0.041L, 1, 0.01L, 1}, {0.021L, 1, 0.07L, 1}, {0.01L, 1, 0.04L, 1},
};

// Patterns outside 1..11 have no curve; they give 0 rather than reading past the table.
std::int16_t evaluatePath(const PathTerms (&table)[kPatternCount], std::int16_t t, std::int16_t p,
                          std::int16_t a) {
  if (p < 1 || p > kPatternCount) return 0;
  const PathTerms& terms = table[p - 1];
  const core::Extended phase = t;
  const core::Extended amplitude = a;
  const std::int32_t sineTerm =
      core::roundHalfEven(terms.sineGain * amplitude * core::extmath::sin(terms.sineFreq * phase));
  const std::int32_t cosineTerm =
      core::roundHalfEven(terms.cosineGain * amplitude * core::extmath::cos(terms.cosineFreq * phase));
  return static_cast<std::int16_t>(static_cast<std::uint32_t>(sineTerm) +
                                   static_cast<std::uint32_t>(cosineTerm));
}

}  // namespace

std::int16_t sinePathX(std::int16_t t, std::int16_t p, std::int16_t a) {
  return evaluatePath(kPathX, t, p, a);
}

std::int16_t sinePathY(std::int16_t t, std::int16_t p, std::int16_t a) {
  return evaluatePath(kPathY, t, p, a);
}

std::int16_t sineScreenX(std::int16_t t, std::int16_t p, std::int16_t a) {
  return static_cast<std::int16_t>(static_cast<std::uint32_t>(sinePathX(t, p, a)) + 320u);
}

RotatedPoint rotatePoint(std::int32_t x, std::int32_t y, std::int32_t angle) {
  // The angle becomes radians with the single-precision pi, and is kept as a float.
  const float theta = static_cast<float>(static_cast<core::Extended>(angle) *
                                         static_cast<core::Extended>(core::kPi) / 180.0L);
  const core::Extended s = core::extmath::sin(static_cast<core::Extended>(theta));
  const core::Extended c = core::extmath::cos(static_cast<core::Extended>(theta));
  const core::Extended lx = x;
  const core::Extended ly = y;
  return {core::roundHalfEven(lx * s + ly * c), core::roundHalfEven(lx * c - ly * s)};
}

}  // namespace marovel::effects
