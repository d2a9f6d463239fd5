// gears.hpp: gear outlines as signed distances, for the generators' gear pictures.
#pragma once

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

}  // namespace marovel::forge
