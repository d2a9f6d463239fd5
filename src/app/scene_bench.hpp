// scene_bench.hpp: the scene benchmark behind `marovel --bench`.
#pragma once

#include <string>

namespace marovel::app {

// What the caller wants done around each round's scene frames (the timed part less the band
// copies): the browser's profiler is started and stopped there.
struct BenchHooks {
  void (*started)() = nullptr;
  void (*finished)() = nullptr;
};

// Runs each scene named in `scenes` (letters A to G) headless for `frames` frames and prints its
// timings (JSON when json is set); returns the process exit code.
int runSceneBench(int frames, const std::string& scenes, bool json, const BenchHooks& hooks = {});

}  // namespace marovel::app
