// scene_state.hpp: what the scenes keep from one frame to the next. The presentation owns one
// SceneStates; each scene has its own named struct in it, so a test or the benchmark can start a
// scene from a fresh instance.
#pragma once

#include <cstdint>

namespace marovel::scenes {

// Scene A: the pass counter that fades the sprite swarm in over 32 passes from order 4 on.
struct SceneAState {
  std::uint32_t sceneAFrameCount = 0;
};

// Scene D: its start time, the pass counter of the mosaic dissolve and the growing object scale.
// The main loop reads sceneDStart to form sceneDTime (clockTicks(50) - sceneDStart) before each
// pass; the scene takes sceneDStart on its first pass.
struct SceneDState {
  bool sceneDStartPending = true;
  std::uint32_t sceneDStart = 0;
  float sceneDScale = 0.01f;
  std::uint32_t sceneDMosaicCount = 0;
};

struct SceneStates {
  SceneAState a;
  SceneDState d;
};

}  // namespace marovel::scenes
