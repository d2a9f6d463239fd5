// scene_e.hpp: scene E's own data: the sphere texture and its warp maps, the 8x8x8 lattice it
// deforms and draws, built once during loading by initSceneE, and the depth buffer of its solid
// inner cube. The presentation holds one SceneEState (Presentation::scenes.e); scene_e.cpp loads
// it (steps 17 and 18) and draws with it.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "assets/images.hpp"
#include "assets/mesh.hpp"
#include "core/clip.hpp"
#include "core/math.hpp"
#include "draw/raster.hpp"
#include "engine3d/camera.hpp"

namespace marovel::scenes {

inline constexpr int kLatticeSide = 8;
inline constexpr int kLatticePoints = kLatticeSide * kLatticeSide * kLatticeSide;  // 512

// Scene E: built once by initSceneE. latticePoints[a * 64 + b * 8 + d] holds the unit direction of
// lattice point (a, b, d) in x, y, z and its length in w; latticeMesh's model vertices are rewritten
// every pass; sceneEDepth is the depth buffer of the solid inner cube (zero-filled when made, so
// rows outside the band read as defined values).
struct SceneEState {
  assets::SphereTexture sphere;  // "sphereb.tga" and its warp maps
  // Each warp map row's largest |U| + |V|, measured when the maps are built (loading step 17);
  // empty until then, when the warp measures them itself on every pass.
  std::vector<float> warpRowSizes;
  std::array<core::Vector3, kLatticePoints> latticePoints{};
  assets::Mesh latticeMesh;
  engine3d::Camera latticeCamera{};
  std::unique_ptr<core::DepthBuffer> sceneEDepth;
  // The band pixels of sceneEDepth that may hold something other than the empty depth: the whole
  // band until the first pass has filled it, then what the last pass's lattice could reach.
  core::ClipRect depthWritten = core::kViewportClip;
  std::unique_ptr<draw::EdgeTable> edges = std::make_unique<draw::EdgeTable>();
};

struct Presentation;

// Builds the lattice, its camera and the depth buffer (loading step 18).
void initSceneE(Presentation& p);

// Writes the lattice's model vertices for the four direction vectors l: each point's direction
// times s times its length, with s the sum of its dot products with the four vectors (each dot in
// extended precision, the sum rounded to float after each), cut to 0.7 .. 1. The reference form
// computes all of it in extended precision; deformLattice settles each point's sums in double and
// falls back to the extended arithmetic for a point whose sum lies too near a tie between floats.
void deformLatticeReference(SceneEState& st, const core::Vector3 (&l)[4]);
void deformLattice(SceneEState& st, const core::Vector3 (&l)[4]);

}  // namespace marovel::scenes
