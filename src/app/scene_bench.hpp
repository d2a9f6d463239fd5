// scene_bench.hpp: the scene benchmark behind `marovel --bench`.
#pragma once

#include <string>

namespace marovel::app {

// Runs each scene named in `scenes` (letters A to G) headless for `frames` frames and prints its
// timings (JSON when json is set); returns the process exit code.
int runSceneBench(int frames, const std::string& scenes, bool json);

}  // namespace marovel::app
