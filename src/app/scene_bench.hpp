// scene_bench.hpp: the scene benchmark behind `marovel --bench`.
#pragma once

namespace marovel::app {

// Runs each scene headless for `frames` frames and prints its timings (JSON when json is set);
// returns the process exit code.
int runSceneBench(int frames, bool json);

}  // namespace marovel::app
