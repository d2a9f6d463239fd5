// scene_a.hpp: what scene A keeps from one pass to the next: the pass counter of the sprite
// swarm's fade-in. The presentation holds one SceneAState (Presentation::scenes.a); drawSceneA
// (scenes.hpp) draws with it, and the start-up zeroes it when the music starts.
#pragma once

#include <cstdint>

namespace marovel::scenes {

// Scene A: passes drawn with the sprite swarm so far, held at 32 once it has faded in.
struct SceneAState {
  std::uint32_t sceneAFrameCount = 0;
};

}  // namespace marovel::scenes
