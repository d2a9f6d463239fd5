// scene_g.hpp: scene G's own data: the backdrop pictures, the twisting emblem and the flare swarm.
// The presentation holds one SceneGState (Presentation::scenes.g); scene_g.cpp loads it (steps 11
// to 13) and draws with it; the swarm is scattered anew on its rows.
#pragma once

#include "effects/backdrop.hpp"
#include "engine3d/swarm.hpp"
#include "engine3d/twist.hpp"

namespace marovel::scenes {

struct SceneGState {
  effects::BackdropImages backdropImages;  // "back01.tga", "clouds.tga", "greets.tga"
  engine3d::TwistObject twistObject;       // "radioact.s3d"
  engine3d::FlareSwarm flareSwarm;         // "flare128.tga", first seed 303
};

}  // namespace marovel::scenes
