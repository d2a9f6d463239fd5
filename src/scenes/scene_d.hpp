// scene_d.hpp: what scene D keeps from one pass to the next: the clock reading its morph counts
// from, the object's growing scale, the pass counter of the mosaic dissolve, and the solid
// renderer's tables. The presentation holds one SceneDState (Presentation::scenes.d); drawSceneD
// (scenes.hpp) draws with it. The start-up arms sceneDStartPending when the music starts, the
// loading sets sceneDScale, and the main loop forms each pass's sceneDTime from sceneDStart.
#pragma once

#include <cstdint>
#include <memory>

#include "engine3d/solid_mesh.hpp"

namespace marovel::scenes {

// Scene D: sceneDStart is taken from the clock on the scene's first pass (while sceneDStartPending
// holds); the mosaic counter counts the 16 passes of the dissolve; the solid renderer's depth sort
// table and edge table have scene D as their only user.
struct SceneDState {
  bool sceneDStartPending = true;
  std::uint32_t sceneDStart = 0;
  float sceneDScale = 0.0f;  // 0.01f from loading step 20
  std::uint32_t sceneDMosaicCount = 0;
  std::unique_ptr<engine3d::SolidMeshTables> solidTables = std::make_unique<engine3d::SolidMeshTables>();
};

}  // namespace marovel::scenes
