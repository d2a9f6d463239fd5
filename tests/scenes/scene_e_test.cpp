// scene_e_test.cpp: the warp background at T = 0, the lattice at phase 0 and the depth band.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "assets/images.hpp"
#include "core/exact.hpp"
#include "scene_fixture.hpp"
#include "scenes/scene_detail.hpp"
#include "scenes/scene_e.hpp"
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

// Both forms of the lattice's deformation, for the points in st, give the same vertices, bit for
// bit (NaN as NaN).
void expectDeformsAlike(SceneEState& st, const core::Vector3 (&l)[4], const char* what) {
  deformLatticeReference(st, l);
  const std::vector<core::Vector3> reference = st.latticeMesh.vertices;
  std::fill(st.latticeMesh.vertices.begin(), st.latticeMesh.vertices.end(), core::Vector3{});
  deformLattice(st, l);
  for (int i = 0; i < kLatticePoints; ++i) {
    const core::Vector3& want = reference[static_cast<std::size_t>(i)];
    const core::Vector3& got = st.latticeMesh.vertices[static_cast<std::size_t>(i)];
    for (int k = 0; k < 3; ++k) {
      const float w = k == 0 ? want.x : k == 1 ? want.y : want.z;
      const float g = k == 0 ? got.x : k == 1 ? got.y : got.z;
      if (std::isnan(w)) {
        ASSERT_TRUE(std::isnan(g)) << what << ", point " << i;
      } else {
        ASSERT_EQ(__builtin_bit_cast(std::uint32_t, g), __builtin_bit_cast(std::uint32_t, w))
            << what << ", point " << i << ", axis " << k;
      }
    }
  }
}

// The deformation settled in double against the one in extended precision: the scene's own
// lattice under random direction vectors, and points made so that a dot, or a running sum, lands
// exactly on a tie between two floats, a hair either side of one, or on zero.
TEST(SceneE, DeformationInDoubleMatchesExtended) {
  SceneEFixture f;
  SceneEState& st = f.p->scenes.e;
  std::mt19937 random(20261218);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int round = 0; round < 200; ++round) {
    core::Vector3 l[4];
    for (auto& v : l) v = {unit(random), unit(random), unit(random), 0.0f};
    expectDeformsAlike(st, l, "the scene's lattice");
  }

  struct Case {
    const char* what;
    core::Vector3 r;  // direction in x, y, z, length in w
    core::Vector3 l[4];
  };
  // 0.75 + 2^-25 lies halfway between 0.75 and its next float; the sums stay within 0.7 .. 1,
  // where the cut leaves them alone.
  constexpr float kTie = 0x1p-25f;
  constexpr float kHair = 0x1p-47f;  // far below a float's step, far above a double's
  const Case cases[] = {
      {"first dot on a tie", {0.75f, kTie, 0.0f, 10.0f}, {{1, 1, 0, 0}, {}, {}, {}}},
      {"first dot a hair above a tie", {0.75f, kTie + kHair, 0.0f, 10.0f}, {{1, 1, 0, 0}, {}, {}, {}}},
      {"first dot a hair below a tie", {0.75f, kTie - kHair, 0.0f, 10.0f}, {{1, 1, 0, 0}, {}, {}, {}}},
      {"a tie in double, just above one in extended", {0.75f, kTie, 0x1p-30f, 10.0f}, {{1, 1, 0x1p-30f, 0}, {}, {}, {}}},
      {"a tie in double, just below one in extended", {0.75f, kTie, -0x1p-30f, 10.0f}, {{1, 1, 0x1p-30f, 0}, {}, {}, {}}},
      {"running sum on a tie", {0.75f, 0.0f, 0.0f, 2.0f}, {{1, 0, 0, 0}, {kTie / 0.75f, 0, 0, 0}, {}, {}}},
      {"running sum a tie in double only",
       {0.5f, 0.25f, 0x1p-30f, 5.0f},
       {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0x1p-30f, 0}, {kTie * 2.0f, 0, 0x1p-30f, 0}}},
      {"last sum a hair off a tie",
       {0.5f, 0.25f, 0.125f, 5.0f},
       {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {kTie * 2.0f + kHair * 4.0f, 0, 0, 0}}},
      {"sum of zero", {0.5f, 0.5f, 0.0f, 4.0f}, {{1, -1, 0, 0}, {-1, 1, 0, 0}, {}, {}}},
      {"sum cut at 0.7", {0.6f, 0.0f, 0.0f, 4.0f}, {{1, 0, 0, 0}, {}, {}, {}}},
      {"sum cut at 1", {0.8f, 0.6f, 0.0f, 4.0f}, {{1, 1, 1, 0}, {}, {}, {}}},
      {"tiny products", {0x1p-70f, 0x1p-75f, 0x1p-80f, 4.0f}, {{0x1p-70f, 1, 1, 0}, {}, {}, {}}},
      {"NaN direction", {std::numeric_limits<float>::quiet_NaN(), 0, 0, 4.0f}, {{1, 1, 1, 0}, {}, {}, {}}},
      {"infinite vector", {1.0f, 0, 0, 4.0f}, {{std::numeric_limits<float>::infinity(), 0, 0, 0}, {}, {}, {}}},
  };
  for (const Case& c : cases) {
    std::fill(st.latticePoints.begin(), st.latticePoints.end(), c.r);
    expectDeformsAlike(st, c.l, c.what);
  }
}

// A quadrilateral's colour from double sums against the extended form: whole-number depths (where
// the floors step), a hair either side of them, the limits of the signed range, NaN and a sweep.
TEST(SceneE, QuadColourInDoubleMatchesExtended) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> depths = {0.0f, -0.0f, 255.0f, 254.99998f, 255.00002f, 256.0f, -1.0f, 0.5f, 1e-30f,
                               -1e-30f, 3e9f, -3e9f, 4.3e9f, 1e38f, nan,
                               std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::denorm_min()};
  for (float z = -700.0f; z <= 700.0f; z += 0.125f) depths.push_back(z);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-500.0f, 500.0f);
  for (int i = 0; i < 2000; ++i) {
    const float z = spread(random);
    depths.push_back(z);
    depths.push_back(std::nextafter(std::floor(z), 1e9f));
    depths.push_back(std::nextafter(std::floor(z), -1e9f));
  }
  for (float z1 : depths)
    for (float z3 : {z1, -z1, 2.0f * z1, 1.0f, 256.0f + z1})
      ASSERT_EQ(sceneEQuadColour(z1, z3), sceneEQuadColourReference(z1, z3)) << z1 << ", " << z3;
}

}  // namespace
}  // namespace marovel::scenes
