// scene_f.hpp: scene F's own data: the bump plate's height map and scrolling texture and the
// "virtua" wire flight. The presentation holds one SceneFState (Presentation::scenes.f);
// scene_f.cpp loads it (steps 15, 23 and 24) and draws with it.
#pragma once

#include "scenes/flight.hpp"
#include "scenes/image_view.hpp"

namespace marovel::scenes {

struct SceneFState {
  AnimatedScene virtuaScene;    // "virtua.s3d" + "virtua.key"; the scene rolls its camera
  ImageBlock bumpMapImage;      // "bumpmap.raw"
  ImageBlock bumpTextureImage;  // "bumptex.raw"
};

}  // namespace marovel::scenes
