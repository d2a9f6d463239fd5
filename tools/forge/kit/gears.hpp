// gears.hpp: gear outlines as signed distances, for the generators' gear pictures, the gear
// layouts they share (a wheel whose tooth depth, bore, hub and rim follow from its radius) and
// the ways of stamping gears into planes.
#pragma once

#include "raster.hpp"

namespace marovel::forge {

// A gear outline: tips at tipRadius, roots at rootRadius, `teeth` teeth turned by `phase`
// radians; a bore of boreRadius and, when spokes > 0, windows between hubRadius and rimRadius.
struct Gear {
  float cx = 0, cy = 0;
  float tipRadius = 50, rootRadius = 42;
  int teeth = 12;
  float phase = 0;
  float boreRadius = 0;
  int spokes = 0;
  float hubRadius = 0, rimRadius = 0;
};

// Signed distance in pixels to the gear's solid (negative inside), approximate near the teeth.
float gearDistance(float x, float y, const Gear& gear);

// Radius of the tooth profile at angle theta (radians).
float gearRadius(float theta, const Gear& gear);

// How a wheel's parts follow from its radius r: teeth max(minToothDepth, r * toothDepth) deep,
// and bore, hub and rim radii of r times bore, hub and rim.
struct GearProportions {
  float minToothDepth = 0, toothDepth = 0;
  float bore = 0, hub = 0, rim = 0;
};

// A wheel of tip radius `radius` centred on (cx, cy), laid out by `proportions`.
Gear proportionedGear(float cx, float cy, float radius, int teeth, float phase, int spokes,
                      const GearProportions& proportions);

// Shade of a gear body at signed distance d (negative inside): a bright rim and a softer face.
float gearShade(float d, float face, float rim);

// Draws one gear into a plane, blending toward gearShade by its coverage; with wrapWidth > 0 it
// repeats one wrapWidth to each side, so that it closes over a strip that wide.
void stampGear(Plane& plane, const Gear& gear, float face, float rim, int wrapWidth);

// Raises the pixels x0..x1, y0..y1 of a plane to at least value times the gear's coverage. The
// rows are clipped to the plane; with wrapX the columns wrap around its width, without it they
// are clipped too.
void stampGearMax(Plane& plane, const Gear& gear, int x0, int y0, int x1, int y1, float value, bool wrapX);

}  // namespace marovel::forge
