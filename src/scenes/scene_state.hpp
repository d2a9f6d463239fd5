// scene_state.hpp: what the scenes keep from one frame to the next. The presentation owns one
// SceneStates; each scene with state of its own has a named struct in it, so a test or the
// benchmark can start a scene from a fresh instance (scene C's is in scene_c.hpp, with its
// tables). Values the main loop also touches (sceneAFrameCount, sceneDStart, sceneDScale) live in
// the Presentation.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "assets/mesh.hpp"
#include "core/clip.hpp"
#include "core/math.hpp"
#include "draw/raster.hpp"
#include "engine3d/camera.hpp"
#include "engine3d/solid_mesh.hpp"
#include "scenes/scene_c.hpp"

namespace marovel::scenes {

// Scene D: the pass counter of the 16-pass mosaic dissolve, and the solid renderer's depth sort
// table and edge table (scene D is their only user).
struct SceneDState {
  std::uint32_t sceneDMosaicCount = 0;
  std::unique_ptr<engine3d::SolidMeshTables> solidTables = std::make_unique<engine3d::SolidMeshTables>();
};

inline constexpr int kLatticeSide = 8;
inline constexpr int kLatticePoints = kLatticeSide * kLatticeSide * kLatticeSide;  // 512

// Scene E: built once by initSceneE. latticePoints[a * 64 + b * 8 + d] holds the unit direction of
// lattice point (a, b, d) in x, y, z and its length in w; latticeMesh's model vertices are rewritten
// every pass; sceneEDepth is the depth buffer of the solid inner cube (zero-filled when made, so
// rows outside the band read as defined values).
struct SceneEState {
  std::array<core::Vector3, kLatticePoints> latticePoints{};
  assets::Mesh latticeMesh;
  engine3d::Camera latticeCamera{};
  std::unique_ptr<core::DepthBuffer> sceneEDepth;
  // The band pixels of sceneEDepth that may hold something other than the empty depth: the whole
  // band until the first pass has filled it, then what the last pass's lattice could reach.
  core::ClipRect depthWritten = core::kViewportClip;
  std::unique_ptr<draw::EdgeTable> edges = std::make_unique<draw::EdgeTable>();
};

struct SceneStates {
  SceneCState c;
  SceneDState d;
  SceneEState e;
};

}  // namespace marovel::scenes
