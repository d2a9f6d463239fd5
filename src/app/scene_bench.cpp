// scene_bench.cpp: stand-in until the scene benchmark lands.
#include "app/scene_bench.hpp"

#include <cstdio>

namespace marovel::app {

int runSceneBench(int, bool) {
  std::puts("bench: not available yet");
  return 0;
}

}  // namespace marovel::app
