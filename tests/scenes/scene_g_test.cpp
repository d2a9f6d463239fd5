// scene_g_test.cpp: the greetings backdrop's scroll, the swarm's rebuild rows and its brightness.
#include <gtest/gtest.h>

#include <cstring>

#include "core/tables.hpp"
#include "engine3d/swarm.hpp"
#include "engine3d/twist.hpp"
#include "scene_fixture.hpp"
#include "scenes/scene_detail.hpp"
#include "scenes/scenes.hpp"

namespace marovel::scenes {
namespace {

using testing::SceneFixture;

struct SceneGFixture : SceneFixture {
  SceneGFixture() {
    // Hashed backdrops make each blended byte depend on its own offset in clouds and back01.
    p->scenes.g.backdropImages.back01 = testing::hashedBytes(core::kBandBytes, 41);
    p->scenes.g.backdropImages.clouds = testing::hashedBytes(core::kBandBytes, 42);
    // greets is a text strip 4096 bytes wide and 32 rows high, one byte a pixel, as the lookup
    // below indexes it.
    p->scenes.g.backdropImages.greets = testing::hashedBytes(4096 * 32, 43);
    // Every byte of the flare image is 200.
    std::vector<std::uint8_t> flare(18 + 128 * 128 * 4, 200);
    engine3d::setUpFlareSwarm(p->scenes.g.flareSwarm, flare);
    // Reshaping with the presentation's random source gives the swarm its keys and seed before any
    // pass.
    engine3d::reshapeFlareSwarm(p->scenes.g.flareSwarm, p->random);
  }
};

struct RowCase {
  std::uint32_t row;
  bool rebuilds;
  std::int32_t brightness;
};

class SceneGRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(SceneGRows, RebuildRowsAndBrightnessSawtooth) {
  EXPECT_EQ(sceneGRebuildsSwarm(GetParam().row), GetParam().rebuilds);
  EXPECT_EQ(sceneGFlareBrightness(GetParam().row), GetParam().brightness);
}

// Brightness falls by 8 a row from 255 at row 12 and wraps every 32 rows: row 0 is 20 rows past
// 12, so 255 - 160 = 95; the rebuild rows 11, 43 and 75 are the ones at the bottom of the
// sawtooth, 7.
INSTANTIATE_TEST_SUITE_P(Rows, SceneGRows,
                         ::testing::Values(RowCase{11, true, 7}, RowCase{12, false, 255},
                                           RowCase{13, false, 247}, RowCase{43, true, 7},
                                           RowCase{44, false, 255}, RowCase{0, false, 95},
                                           RowCase{75, true, 7}, RowCase{10, false, 15}));

// Every pass in row 11 scatters the swarm anew (a new seed each time); row 12 keeps it.
TEST(SceneG, SwarmRebuiltOnEveryPassOfRow11) {
  SceneGFixture f;
  f.setPosition(29, 11);
  // Each pass's seed is compared with the one just before it, not only with the first.
  std::int32_t seed = f.p->scenes.g.flareSwarm.flareSeed;
  for (int pass = 0; pass < 3; ++pass) {
    drawSceneG(*f.p, f.screen());
    EXPECT_NE(f.p->scenes.g.flareSwarm.flareSeed, seed) << pass;
    seed = f.p->scenes.g.flareSwarm.flareSeed;
  }
  f.setPosition(29, 12);
  // A copy of the keys, compared byte for byte after the row-12 pass.
  const auto keys = f.p->scenes.g.flareSwarm.keys;
  drawSceneG(*f.p, f.screen());
  EXPECT_EQ(f.p->scenes.g.flareSwarm.flareSeed, seed);
  EXPECT_EQ(std::memcmp(&keys, &f.p->scenes.g.flareSwarm.keys, sizeof keys), 0);
}

// At T = 2000 (14 s: clockTicks(130) = 14000 div 7) the text is at scroll 0: the lower band's
// column 0 shows greets column 60 (text row j on frame row 385 - j).
TEST(SceneG, GreetsColumn60AtTime2000) {
  SceneGFixture f;
  f.setTime(14000);
  f.setPosition(28, 20);
  drawSceneG(*f.p, f.screen());
  const core::ShadeTable& shade = core::sharedShadeTable();
  const auto& greets = f.p->scenes.g.backdropImages.greets;
  for (int j = 0; j < 32; ++j) {
    const int y = 385 - j;
    // Text row j at column 60 gives the blend weight for frame row 385 - j.
    const std::uint8_t g = greets[static_cast<std::size_t>(j) * 4096 + 60];
    const std::uint32_t work = f.p->workFrame->pixels[y * core::kFrameWidth];
    ASSERT_EQ(work >> 24, g) << j;  // alpha = Shade[255][g] = g at column 0
    const std::size_t band = static_cast<std::size_t>(y - 60) * core::kFrameWidth * 4;
    for (int c = 0; c < 3; ++c) {
      const std::uint8_t cloud = f.p->scenes.g.backdropImages.clouds[band + c];
      const std::uint8_t back = f.p->scenes.g.backdropImages.back01[band + c];
      // Clouds weighted by g plus back01 weighted by 255 - g, both through the shade table; a zero
      // g leaves back01 as it is.
      const std::uint8_t want =
          g == 0 ? back : static_cast<std::uint8_t>(shade.at(g, cloud) + shade.at(255 - g, back));
      ASSERT_EQ(f.screen().bytes()[y * core::kRowBytes + c], want) << j << " channel " << c;
    }
  }
}

}  // namespace
}  // namespace marovel::scenes
