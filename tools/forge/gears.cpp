// gears.cpp: the gear outline's tooth profile and signed distance.
#include "gears.hpp"

#include <algorithm>
#include <cmath>

#include "core/portable_math.hpp"
#include "raster.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

namespace {

constexpr float kTwoPi = 6.28318530718f;

}  // namespace

float gearRadius(float theta, const Gear& gear) {
  float f = (theta - gear.phase) * gear.teeth / kTwoPi;
  f -= std::floor(f);
  // A trapezoid tooth: tip plateau in the middle of the period, slanted flanks, flat root.
  const float d = std::fabs(f - 0.5f);
  const float s = 1.0f - smoothstep(0.16f, 0.30f, d);
  return gear.rootRadius + (gear.tipRadius - gear.rootRadius) * s;
}

float gearDistance(float x, float y, const Gear& gear) {
  const float dx = x - gear.cx, dy = y - gear.cy;
  const float r = std::sqrt(dx * dx + dy * dy);
  const float theta = pmath::atan2(dy, dx);
  float d = r - gearRadius(theta, gear);
  if (gear.boreRadius > 0) d = std::max(d, gear.boreRadius - r);
  if (gear.spokes > 0 && gear.rimRadius > gear.hubRadius) {
    // Windows between the spokes: inside the annulus hub..rim and away from every spoke.
    const float annulus = std::max(gear.hubRadius - r, r - gear.rimRadius);
    float f = (theta - gear.phase) * gear.spokes / kTwoPi;
    f -= std::floor(f);
    const float spokeHalf = 0.5f * std::max(6.0f, gear.rimRadius * 0.22f);
    const float alongArc = std::fabs(f - 0.5f) * kTwoPi / gear.spokes * r;  // distance to spoke centre line
    const float window = std::max(annulus, spokeHalf - alongArc);
    d = std::max(d, -window);
  }
  return d;
}

}  // namespace marovel::forge
