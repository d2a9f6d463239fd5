// scene_detail.hpp: small pure pieces of the scenes that tests check on their own.
#pragma once

#include <cstdint>

namespace marovel::scenes {

// Scene B's mosaic block size for a music level (a size of 0 is drawn as 1).
std::uint32_t sceneBBlockSize(std::uint32_t level);

// Scene F's key time of the "virtua" flight at clockTicks(40) = ticks, as the float passed on.
float sceneFKeyTime(std::uint32_t ticks);

}  // namespace marovel::scenes
