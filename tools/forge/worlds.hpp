// worlds.hpp: the two wireframe worlds that the camera flies through, each with its key file:
// a field of gears and axles ("tarem2") and a flywheel on a long shaft ("virtua"). Camera paths are
// smooth closed loops of 32 cubic segments; every inner control point mirrors the previous one
// about the shared point.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "meshes.hpp"

namespace marovel::forge {

// A point in engine coordinates (y up).
struct Vec3 {
  double x, y, z;
};

// A closed path over key time 0..32 (engine coordinates).
using Path = std::function<Vec3(double keyTime)>;

// The 2424 bytes of a key file: 101 position points, then 101 target points, each stored as
// (x, z, y) so that the vertical axis is the third coordinate. Point 3k is path(k); the inner
// points follow the path's tangent; points 97 to 100 repeat points 1 to 4.
std::vector<std::uint8_t> makeKeyFile(const Path& position, const Path& target);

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
