// flight.hpp: a mesh flown through by a keyframed camera, as scenes B and F keep theirs.
#pragma once

#include "assets/mesh.hpp"
#include "engine3d/animated_scene.hpp"

namespace marovel::scenes {

// The mesh ("*.s3d") and the camera with its key tracks ("*.key"), loaded together.
struct AnimatedScene {
  assets::Mesh mesh;
  engine3d::AnimatedCamera camera;
};

}  // namespace marovel::scenes
