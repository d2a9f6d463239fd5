// scene_a.hpp: scene A's own data: the three scrolling byte images its bump landscape and dot map
// are made of, the sprite swarm, and the pass counter of the swarm's fade-in. The presentation
// holds one SceneAState (Presentation::scenes.a); scene_a.cpp loads it (steps 14, 20, 21 and 25),
// zeroes the counter when the music starts and draws with it.
#pragma once

#include <cstdint>

#include "engine3d/swarm.hpp"
#include "scenes/image_view.hpp"

namespace marovel::scenes {

struct SceneAState {
  ImageBlock fm1gbImage;              // "fm1gb.raw"
  ImageBlock mrvl1gbImage;            // "mrvl1gb.raw"
  ImageBlock lappImage;               // "lapp.raw"
  engine3d::SpriteSwarm spriteSwarm;  // seed 202
  // Passes drawn with the sprite swarm so far, held at 32 once it has faded in.
  std::uint32_t sceneAFrameCount = 0;
};

}  // namespace marovel::scenes
