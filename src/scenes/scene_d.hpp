// scene_d.hpp: scene D's own data: the seven morph targets and the mesh they blend into, and what
// the scene keeps from one pass to the next: the clock reading its morph counts from, the object's
// growing scale, the pass counter of the mosaic dissolve, and the solid renderer's tables. The
// presentation holds one SceneDState (Presentation::scenes.d); scene_d.cpp loads the meshes (steps
// 3 to 10), sets the scale (step 20), arms sceneDStartPending when the music starts and draws
// with it. The main loop forms each pass's sceneDTime from sceneDStart.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "assets/mesh.hpp"
#include "engine3d/solid_mesh.hpp"

namespace marovel::scenes {

inline constexpr int kTkMeshCount = 7;  // the morph targets "tk1._3d" .. "tk7._3d"

// Scene D: sceneDStart is taken from the clock on the scene's first pass (while sceneDStartPending
// holds); the mosaic counter counts the 16 passes of the dissolve; the solid renderer's depth sort
// table and edge table have scene D as their only user.
struct SceneDState {
  std::array<assets::Mesh, kTkMeshCount> tkMeshes;  // tkMeshes[0] is "tk1._3d"
  assets::Mesh tkWorkMesh;                          // a second copy of "tk1._3d": the morph
  bool sceneDStartPending = true;
  std::uint32_t sceneDStart = 0;
  float sceneDScale = 0.0f;  // 0.01f from loading step 20
  std::uint32_t sceneDMosaicCount = 0;
  std::unique_ptr<engine3d::SolidMeshTables> solidTables = std::make_unique<engine3d::SolidMeshTables>();
};

}  // namespace marovel::scenes
