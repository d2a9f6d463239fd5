// scene_detail.hpp: small pure pieces of the scenes that tests check on their own.
#pragma once

#include <cstdint>

namespace marovel::scenes {

// Scene B's mosaic block size for a music level (a size of 0 is drawn as 1).
std::uint32_t sceneBBlockSize(std::uint32_t level);

// Scene E's colour of a lattice quadrilateral from the camera-space depths z1 and z3 of its first
// and third corner: floor(255 - z1) + 256 * floor(128 - z3 / 2), as extended precision gives it.
// The reference form computes in extended precision; the other settles the floors in double and
// falls back to it near a whole number.
std::uint32_t sceneEQuadColour(float z1, float z3);
std::uint32_t sceneEQuadColourReference(float z1, float z3);

// Scene F's key time of the "virtua" flight at clockTicks(40) = ticks, as the float passed on.
float sceneFKeyTime(std::uint32_t ticks);

}  // namespace marovel::scenes

namespace marovel::scenes {

// Scene G scatters its flare swarm anew on every pass of rows 11, 43, 75, ...
bool sceneGRebuildsSwarm(std::uint32_t row);

// Scene G's flare brightness at a row: 255 at rows 12 and 44, falling by 8 a row to 7 at 11, 43.
std::int32_t sceneGFlareBrightness(std::uint32_t row);

}  // namespace marovel::scenes
