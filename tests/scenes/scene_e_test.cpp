// scene_e_test.cpp: the warp background at T = 0, the lattice at phase 0 and the depth band.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "assets/images.hpp"
#include "core/exact.hpp"
#include "scene_fixture.hpp"
#include "scenes/scenes.hpp"

namespace marovel::scenes {
namespace {

using testing::SceneFixture;

struct SceneEFixture : SceneFixture {
  SceneEFixture() {
    p->scenes.e.sphere.texels.resize(256 * 256 * 4);
    for (std::uint32_t r = 0; r < 256; ++r)
      for (std::uint32_t c = 0; c < 256; ++c) {
        const std::uint32_t texel = (r << 8) | c | 0x11000000u;
        std::memcpy(p->scenes.e.sphere.texels.data() + (r * 256 + c) * 4, &texel, 4);
      }
    assets::buildWarpMaps(p->scenes.e.sphere);
    initSceneE(*p);
  }
};

constexpr int latticeIndex(int a, int b, int d) { return a * 64 + b * 8 + d; }

// At T = 0 the warp has theta 0: band pixel i shows column nearest(V) mod 256, row nearest(-U) mod
// 256. The left columns lie clear of the cube, the glow and the overlay.
TEST(SceneE, WarpAtTimeZero) {
  SceneEFixture f;
  f.setPosition(20, 10);
  drawSceneE(*f.p, f.screen());
  for (int y = 0; y < core::kBandRows; ++y)
    for (int x = 0; x < 40; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * core::kFrameWidth + x;
      const auto a = static_cast<std::uint32_t>(core::roundHalfEven(f.p->scenes.e.sphere.warpMapV[i])) & 255;
      const auto b = static_cast<std::uint32_t>(core::roundHalfEven(-f.p->scenes.e.sphere.warpMapU[i])) & 255;
      ASSERT_EQ(f.screen().band()[i], 0x11000000u | (b << 8) | a) << x << "," << y;
    }
}

// At phase 0 the corner (7, 7, 7) keeps its full distance, (0, 0, 0) is pulled in to 0.7 of it,
// and the camera stands at (-120, 0, 60).
TEST(SceneE, LatticeAtPhaseZero) {
  SceneEFixture f;
  drawSceneE(*f.p, f.screen());
  const auto& v = f.p->scenes.e.latticeMesh.vertices;
  EXPECT_NEAR(v[latticeIndex(7, 7, 7)].x, 56.0f, 1e-4f);
  EXPECT_NEAR(v[latticeIndex(7, 7, 7)].z, 56.0f, 1e-4f);
  EXPECT_NEAR(v[latticeIndex(0, 0, 0)].x, -56.0f * 0.7f, 1e-4f);
  EXPECT_NEAR(v[latticeIndex(0, 0, 0)].y, -56.0f * 0.7f, 1e-4f);
  const engine3d::Camera& camera = f.p->scenes.e.latticeCamera;
  EXPECT_EQ(camera.position.x, -120.0f);
  EXPECT_EQ(camera.position.y, 0.0f);
  EXPECT_EQ(camera.position.z, 60.0f);
  EXPECT_EQ(camera.fieldOfView, 120.0f);
  EXPECT_EQ(camera.roll, 10.0f);
}

// Only the band rows of the depth buffer are written: rows 0..59 and 420..479 keep the zeros they
// were made with; in the band, empty pixels hold 0x7FFFFFF and the cube's pixels nearer depths.
TEST(SceneE, DepthBandLimits) {
  SceneEFixture f;
  for (std::uint32_t ms : {0u, 5000u, 33333u}) {
    f.setTime(ms);
    drawSceneE(*f.p, f.screen());
    const std::uint32_t* depth = f.p->scenes.e.sceneEDepth->depth;
    for (std::size_t i = 0; i < core::kBandOffsetPixels; ++i) ASSERT_EQ(depth[i], 0u) << i;
    for (std::size_t i = core::kBandOffsetPixels + core::kBandPixels; i < core::kFramePixels; ++i)
      ASSERT_EQ(depth[i], 0u) << i;
    std::size_t empty = 0, filled = 0;
    for (std::size_t i = core::kBandOffsetPixels; i < core::kBandOffsetPixels + core::kBandPixels; ++i) {
      ASSERT_LE(depth[i], 0x7FFFFFFu);
      (depth[i] == 0x7FFFFFFu ? empty : filled) += 1;
    }
    EXPECT_EQ(depth[core::kBandOffsetPixels], 0x7FFFFFFu);  // the band's top-left corner
    EXPECT_GT(filled, 1000u);
    EXPECT_GT(empty, 1000u);
  }
}

// workFrame's band is the glow layer: white everywhere, its spare bytes the wire grid's mask.
TEST(SceneE, GlowLayerIsWhiteWithTheGridInItsSpareBytes) {
  SceneEFixture f;
  f.setTime(1300);
  drawSceneE(*f.p, f.screen());
  std::size_t lit = 0;
  for (std::size_t i = 0; i < core::kBandPixels; ++i) {
    const std::uint32_t px = f.p->workFrame->band()[i];
    ASSERT_EQ(px & 0xFFFFFFu, 0xFFFFFFu) << i;
    if (px >> 24) ++lit;
  }
  EXPECT_GT(lit, 500u);
}

// The grid touches nothing farther than two pixels from the bounds of the lattice's projected
// points, and the cube no depth farther than two pixels from those of its inner points (layers 1
// to 6), so the blend and the depth clear can keep to those bounds: over a sweep of times, every
// lit spare byte of the glow layer lies within the first, and every depth nearer than empty within
// the second (a depth the clear missed from an earlier pass would lie outside it sooner or later).
TEST(SceneE, LatticeDrawsOnlyNearItsProjectedBounds) {
  SceneEFixture f;
  for (std::uint32_t ms = 0; ms < 200000; ms += 1777) {
    f.setTime(ms);
    drawSceneE(*f.p, f.screen());
    const auto& points = f.p->scenes.e.latticeMesh.projectedVertices;
    // The bounds of the points whose three layer numbers all lie in first..last, in pixels.
    const auto bounds = [&](int first, int last) {
      core::ClipRect r{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
      for (int a = first; a <= last; ++a)
        for (int b = first; b <= last; ++b)
          for (int d = first; d <= last; ++d) {
            const core::ProjectedVertex& v = points[static_cast<std::size_t>((a * 8 + b) * 8 + d)];
            r = {std::min(r.xMin, v.x >> 16), std::max(r.xMax, v.x >> 16), std::min(r.yMin, v.y >> 16),
                 std::max(r.yMax, v.y >> 16)};
          }
      return r;
    };
    const core::ClipRect lattice = bounds(0, 7), inner = bounds(1, 6);
    const auto near = [](const core::ClipRect& r, int x, int y) {
      return x >= r.xMin - 2 && x <= r.xMax + 2 && y >= r.yMin - 2 && y <= r.yMax + 2;
    };
    const std::uint32_t* depth = f.p->scenes.e.sceneEDepth->depth;
    std::size_t filled = 0, lit = 0;
    for (int y = core::kBandTop; y < core::kBandEnd; ++y)
      for (int x = 0; x < core::kFrameWidth; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * core::kFrameWidth + x;
        if (depth[i] != 0x7FFFFFFu) {
          ++filled;
          ASSERT_TRUE(near(inner, x, y)) << "depth at " << x << "," << y << " at " << ms << " ms";
        }
        if ((f.p->workFrame->pixels[i] >> 24) != 0) {
          ++lit;
          ASSERT_TRUE(near(lattice, x, y)) << "glow at " << x << "," << y << " at " << ms << " ms";
        }
      }
    EXPECT_GT(filled, 0u) << ms;
    EXPECT_GT(lit, 0u) << ms;
  }
}

}  // namespace
}  // namespace marovel::scenes
