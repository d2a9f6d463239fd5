// gears.cpp: the gear outline's tooth profile and signed distance, the proportioned wheel and
// the stamping of gears into planes.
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

// f is the angle's place within one tooth period. With 8 teeth and an angle of π/8 past phase, f
// is 0.5 and the radius is at the tip. Where |f - 0.5| < 0.16 the radius stays at the tip, the
// flanks run from 0.16 to 0.30, and the rest of the period is root.
float gearRadius(float theta, const Gear& gear) {
  float f = (theta - gear.phase) * gear.teeth / kTwoPi;
  // Subtracting the floor keeps f in [0, 1) for negative angles as well, such as those atan2
  // returns.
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
  // This measures the radial gap to the profile, not the true shortest distance, which is why the
  // result is only approximate along the tooth flanks.
  float d = r - gearRadius(theta, gear);
  // Taking the max removes the bore's disc from the solid.
  if (gear.boreRadius > 0) d = std::max(d, gear.boreRadius - r);
  if (gear.spokes > 0 && gear.rimRadius > gear.hubRadius) {
    // Windows between the spokes: inside the annulus hub..rim and away from every spoke.
    const float annulus = std::max(gear.hubRadius - r, r - gear.rimRadius);
    float f = (theta - gear.phase) * gear.spokes / kTwoPi;
    f -= std::floor(f);
    // Each spoke is max(6, 0.22 × rim) wide; for example, a rim of 50 gives a half-width of 5.5.
    const float spokeHalf = 0.5f * std::max(6.0f, gear.rimRadius * 0.22f);
    const float alongArc = std::fabs(f - 0.5f) * kTwoPi / gear.spokes * r;  // distance to spoke centre line
    // The window is negative only inside the annulus and away from every spoke, so only those
    // pixels are cut out of the solid.
    const float window = std::max(annulus, spokeHalf - alongArc);
    d = std::max(d, -window);
  }
  return d;
}

Gear proportionedGear(float cx, float cy, float radius, int teeth, float phase, int spokes,
                      const GearProportions& proportions) {
  Gear g;
  g.cx = cx;
  g.cy = cy;
  g.tipRadius = radius;
  // Example: radius 40, toothDepth 0.1 and minToothDepth 5 give a depth of max(5, 4) = 5, so the
  // root is at 35.
  g.rootRadius = radius - std::max(proportions.minToothDepth, radius * proportions.toothDepth);
  g.teeth = teeth;
  g.phase = phase;
  g.boreRadius = radius * proportions.bore;
  g.spokes = spokes;
  g.hubRadius = radius * proportions.hub;
  g.rimRadius = radius * proportions.rim;
  return g;
}

float gearShade(float d, float face, float rim) {
  // At d = -3 the edge weight is exp(-1) ≈ 0.37.
  const float edge = pmath::exp(d / 3.0f);  // 1 at the outline, falling inside
  return face + (rim - face) * edge;
}

void stampGear(Plane& plane, const Gear& gear, float face, float rim, int wrapWidth) {
  // Half the size of the gear's bounding square, with a 2-pixel margin beyond the tip for the soft
  // edge.
  const int r = int(std::ceil(gear.tipRadius)) + 2;
  for (int copy = -1; copy <= 1; ++copy) {
    // Without a wrap only the centre copy is drawn; with one, the copies shifted a full width to
    // each side fill in any part of the gear that spills past an edge.
    if (wrapWidth == 0 && copy != 0) continue;
    Gear g = gear;
    g.cx += float(copy * wrapWidth);
    const int x0 = std::max(0, int(g.cx) - r), x1 = std::min(plane.width - 1, int(g.cx) + r);
    const int y0 = std::max(0, int(g.cy) - r), y1 = std::min(plane.height - 1, int(g.cy) + r);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const float d = gearDistance(x + 0.5f, y + 0.5f, g);
        const float c = coverage(d);
        if (c <= 0) continue;
        float& dst = plane.at(x, y);
        dst = mix(dst, gearShade(d, face, rim), c);
      }
  }
}

// The distance is measured at the unwrapped x, so the caller gives the column range around the
// gear's own centre, even beyond the plane, and only the write index wraps.
void stampGearMax(Plane& plane, const Gear& gear, int x0, int y0, int x1, int y1, float value, bool wrapX) {
  y0 = std::max(0, y0);
  y1 = std::min(plane.height - 1, y1);
  if (!wrapX) {
    x0 = std::max(0, x0);
    x1 = std::min(plane.width - 1, x1);
  }
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const int px = wrapX ? wrapIndex(x, plane.width) : x;
      float& dst = plane.at(px, y);
      dst = std::max(dst, value * coverage(gearDistance(x + 0.5f, y + 0.5f, gear)));
    }
}

}  // namespace marovel::forge
