// scene_f_test.cpp: the bump plate over its base colour, the texture scroll and the key time.
#include <gtest/gtest.h>

#include <cmath>

#include "scene_fixture.hpp"
#include "scenes/scene_detail.hpp"
#include "scenes/scenes.hpp"

namespace marovel::scenes {
namespace {

using testing::SceneFixture;

constexpr std::uint32_t kBase = 0x01222340u;  // blue 64, green 35, red 34, spare 1

struct SceneFFixture : SceneFixture {
  SceneFFixture() {
    p->scenes.f.bumpTextureImage = testing::hashedBytes(4096 * 360, 21);
    // A flat height plane except band row 11, which is high: at plane row 10 the gradient points
    // above the plane, so band row 9 is skipped by the bump pass.
    p->scenes.f.bumpMapImage.assign(core::kBytePlaneBytes, 0);
    for (int x = 0; x < 640; ++x) p->scenes.f.bumpMapImage[11 * 640 + x] = 255;
  }
};

TEST(SceneF, BaseColourWhereTheBumpLookupFallsOutside) {
  SceneFFixture f;
  f.setPosition(25, 3);
  drawSceneF(*f.p, f.screen());
  auto at = [&](int x, int bandRow) { return SceneFixture::pixel(f.screen(), x, 60 + bandRow); };
  for (int x = 0; x < 397; ++x) {
    EXPECT_EQ(at(x, 9), kBase) << x;
    EXPECT_EQ(at(x, 358), kBase) << x;
    EXPECT_EQ(at(x, 359), kBase) << x;
  }
  for (int y = 200; y < 360; ++y) {
    EXPECT_EQ(at(638, y), kBase) << y;
    EXPECT_EQ(at(639, y), kBase) << y;
  }
  // Where the lookup lands, the texture only ever adds: blue by at most 31.
  const std::uint32_t lit = at(100, 200);
  EXPECT_GE(lit & 0xFF, 64u);
  EXPECT_LE(lit & 0xFF, 64u + 31u);
}

struct ScrollCase {
  std::uint32_t sceneTime;
};

class SceneFScroll : public ::testing::TestWithParam<ScrollCase> {};

// The texture plane is "bumptex.raw" from y * 4096 + x + sceneTime, halved; offsets past the end
// of the image continue from its start.
TEST_P(SceneFScroll, TexturePlaneIsTheScrolledTextureHalved) {
  SceneFFixture f;
  f.p->sceneTime = GetParam().sceneTime;
  drawSceneF(*f.p, f.screen());
  const auto& tex = f.p->scenes.f.bumpTextureImage;
  for (int y = 0; y < 360; y += 7)
    for (int x = 0; x < 640; x += 3) {
      const std::size_t offset = (static_cast<std::size_t>(y) * 4096 + x + GetParam().sceneTime) % tex.size();
      ASSERT_EQ(f.p->bytePlane3[y * 640 + x], tex[offset] >> 1) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Times, SceneFScroll,
                         ::testing::Values(ScrollCase{0}, ScrollCase{11500}, ScrollCase{4096 * 360 - 100},
                                           ScrollCase{4000000000u}));

TEST(SceneF, KeyTimeAtTickZeroIsKey23Fraction33) {
  const float k = sceneFKeyTime(0);
  EXPECT_EQ(k, static_cast<float>(2333 * 0.01L));
  EXPECT_EQ(static_cast<int>(std::floor(k)), 23);
  EXPECT_NEAR(k - 23.0f, 0.33f, 1e-5f);
  EXPECT_NEAR(sceneFKeyTime(40), 23.73f, 1e-5f);
}

TEST(SceneF, CameraRollsFourDegreesASecond) {
  SceneFFixture f;
  f.setTime(2500);  // clockTicks(50) = 125
  drawSceneF(*f.p, f.screen());
  EXPECT_EQ(f.p->scenes.f.virtuaScene.camera.camera.roll, static_cast<float>(125 * 0.08L));
}

}  // namespace
}  // namespace marovel::scenes
