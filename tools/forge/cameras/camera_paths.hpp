// camera_paths.hpp: the camera paths through the two wireframe worlds and the key files that
// store them. A path is a smooth closed loop over key time 0..32; its key file holds it as 32
// cubic segments, every inner control point mirroring the previous one about the shared point.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kit/space.hpp"

namespace marovel::forge {

// Key time of a whole loop.
inline constexpr double kLoop = 32.0;

// A closed path over key time 0..32 (engine coordinates).
using Path = std::function<Vec3(double keyTime)>;

// The 2424 bytes of a key file: 101 position points, then 101 target points, each stored as
// (x, z, y) so that the vertical axis is the third coordinate. Point 3k is path(k); the inner
// points follow the path's tangent; points 97 to 100 repeat points 1 to 4.
std::vector<std::uint8_t> makeKeyFile(const Path& position, const Path& target);

// A periodic Catmull-Rom curve through 32 knots, knot k at key time k.
Path knotPath(std::vector<Vec3> knots);

// "tarem2.key": a loop over the gear field, and the point the camera looks at, ahead on the loop.
Path gearFieldFlight();
Path gearFieldLook();

// "virtua.key": the flight along the flywheel shaft, one knot per key, and its targets.
Path flywheelShaftFlight();
Path flywheelShaftLook();

}  // namespace marovel::forge
