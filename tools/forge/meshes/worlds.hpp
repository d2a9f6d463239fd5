// worlds.hpp: the two wireframe worlds that the camera flies through, each with its key file:
// a field of gears and axles ("tarem2") and a flywheel on a long shaft ("virtua"). Their camera
// paths are in cameras/camera_paths.hpp.
#pragma once

#include <cstdint>
#include <vector>

#include "meshes.hpp"

namespace marovel::forge {

// A world: its mesh and its key file.
struct World {
  MeshData mesh;
  std::vector<std::uint8_t> key;
};

// "tarem2.s3d" / "tarem2.key": gears on axles over a floor grid, flown over in a loop.
World makeGearField();

// "virtua.s3d" / "virtua.key": a flywheel on a long shaft that runs through a gallery of toothed
// ring frames to a second wheel, with bearing stands under both wheels. The scene that flies it
// shows key times 1 to about 13.3 (the flight starts at key 1.05 and moves one key every 2.5 s):
// the first wheel whole from outside, the dive through the window between two of its spokes, the
// run along the shaft and out through the second wheel. The rest of the loop flies back along the
// outside of the gallery.
World makeFlywheelShaft();

}  // namespace marovel::forge
