// scene_b.hpp: scene B's own data: the still picture under its mosaic and the "tarem2" wire flight.
// The presentation holds one SceneBState (Presentation::scenes.b); scene_b.cpp loads it (steps 16
// and 29) and draws with it.
#pragma once

#include "scenes/flight.hpp"
#include "scenes/image_view.hpp"

namespace marovel::scenes {

struct SceneBState {
  AnimatedScene tarem2Scene;  // "tarem2.s3d" + "tarem2.key"
  ImageBlock marovel2Image;   // "marovel2.32"
};

}  // namespace marovel::scenes
