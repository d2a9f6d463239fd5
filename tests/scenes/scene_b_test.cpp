// scene_b_test.cpp: the level-driven mosaic over the white-to-picture fade.
#include <gtest/gtest.h>

#include <cstring>

#include "scene_fixture.hpp"
#include "scenes/scene_detail.hpp"
#include "scenes/scenes.hpp"

namespace marovel::scenes {
namespace {

using testing::SceneFixture;

struct LevelCase {
  std::uint32_t level;
  std::uint32_t size;
};

class SceneBBlockSize : public ::testing::TestWithParam<LevelCase> {};

TEST_P(SceneBBlockSize, FollowsTheLevel) { EXPECT_EQ(sceneBBlockSize(GetParam().level), GetParam().size); }

INSTANTIATE_TEST_SUITE_P(Levels, SceneBBlockSize,
                         ::testing::Values(LevelCase{0, 1}, LevelCase{2, 1}, LevelCase{3, 2},
                                           LevelCase{128, 33}, LevelCase{255, 65},
                                           // s = -1 would be a block size of 0: drawn as 1.
                                           LevelCase{262139, 1},
                                           // s negative as 16 bits: a block far larger than the band.
                                           LevelCase{131071, 0xFFFF8001u}));

TEST(SceneB, OrderEightRowZeroAtLevelZeroIsWhite) {
  SceneFixture f;
  f.p->scenes.b.marovel2Image = testing::hashedBytes(core::kBandBytes, 3);
  f.setPosition(8, 0, 0);
  drawSceneB(*f.p, f.screen());
  for (int y = core::kBandTop; y < core::kBandEnd; ++y)
    for (int x = 0; x < core::kFrameWidth; ++x) {
      if (SceneFixture::inOverlay(x, y)) continue;
      ASSERT_EQ(SceneFixture::pixel(f.screen(), x, y) & 0xFFFFFFu, 0xFFFFFFu) << x << "," << y;
    }
}

TEST(SceneB, OrderEightFadesThePictureInOverWhite) {
  SceneFixture f;
  f.p->scenes.b.marovel2Image = testing::hashedBytes(core::kBandBytes, 3);
  f.setPosition(8, 32, 0);
  drawSceneB(*f.p, f.screen());
  // Factor 128: (picture * 128 + 255 * 128) >> 8 in every byte of workFrame's band.
  const std::uint8_t* work = f.p->workFrame->bandBytes();
  for (std::size_t k = 0; k < core::kBandBytes; k += 997)
    ASSERT_EQ(work[k], (f.p->scenes.b.marovel2Image[k] * 128 + 255 * 128) >> 8) << k;
}

TEST(SceneB, LaterOrdersAtLevelZeroCopyTheFrozenPicture) {
  SceneFixture f;
  const auto pattern = testing::hashedBytes(core::kBandBytes, 9);
  std::memcpy(f.p->workFrame->bandBytes(), pattern.data(), core::kBandBytes);
  std::memset(f.screen().bandBytes(), 0x5A, core::kBandBytes);
  f.setPosition(9, 10, 0);
  drawSceneB(*f.p, f.screen());
  // workFrame is left as it was; the frame gets its colours and keeps its own spare bytes.
  EXPECT_EQ(std::memcmp(f.p->workFrame->bandBytes(), pattern.data(), core::kBandBytes), 0);
  for (int y = core::kBandTop; y < core::kBandEnd; ++y)
    for (int x = 0; x < core::kFrameWidth; ++x) {
      if (SceneFixture::inOverlay(x, y)) continue;
      const std::uint32_t want = f.p->workFrame->pixels[y * core::kFrameWidth + x];
      const std::uint32_t got = SceneFixture::pixel(f.screen(), x, y);
      ASSERT_EQ(got & 0xFFFFFFu, want & 0xFFFFFFu) << x << "," << y;
      ASSERT_EQ(got >> 24, 0x5Au);
    }
}

}  // namespace
}  // namespace marovel::scenes
