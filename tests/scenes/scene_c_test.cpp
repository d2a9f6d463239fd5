// scene_c_test.cpp: the ring tunnel's outline morph, ring recycling and line brightness.
#include <gtest/gtest.h>

#include <cstring>

#include "effects/sine_path.hpp"
#include "scene_fixture.hpp"
#include "scenes/scenes.hpp"
#include "show/loading.hpp"

namespace marovel::scenes {
namespace {

using testing::SceneFixture;

struct SceneCFixture : SceneFixture {
  SceneCFixture() {
    scenes::fillSceneCTables(p->scenes.c);
    p->scenes.c.hatterImage = testing::hashedBytes(core::kBandBytes, 5);
    // Keep every colour byte below 255 so an added grey always shows.
    for (std::uint8_t& b : p->scenes.c.hatterImage) b &= 0x7F;
    p->flareTextures[0] = testing::hashedBytes(64 * 64 * 4, 6);
  }
};

TEST(SceneC, OrderTwelveRowZeroOutlineIsTheCircle) {
  SceneCFixture f;
  f.setPosition(12, 0);
  drawSceneC(*f.p, f.screen());
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(f.p->scenes.c.morphOutline[k].x, f.p->scenes.c.circleShape[k].x) << k;
    EXPECT_EQ(f.p->scenes.c.morphOutline[k].y, f.p->scenes.c.circleShape[k].y) << k;
  }
}

TEST(SceneC, OrderTwelveRowSixtyThreeReachesTheSquare) {
  SceneCFixture f;
  f.setPosition(12, 63);
  drawSceneC(*f.p, f.screen());
  for (int k = 0; k < 8; ++k) {
    EXPECT_NEAR(f.p->scenes.c.morphOutline[k].x, f.p->scenes.c.squareShape[k].x, 1) << k;
    EXPECT_NEAR(f.p->scenes.c.morphOutline[k].y, f.p->scenes.c.squareShape[k].y, 1) << k;
  }
}

// Ring 1 at depth -220 moves to -308 and is recycled in the same pass: the others move one slot
// nearer, the ring that moved into slot 1 is not moved this pass, and a new ring 30 is made at
// depth 5800 from the ring counter (and, being in slot 30, moved by this pass's loop too).
TEST(SceneC, RingAtDepthMinus220IsRecycled) {
  SceneCFixture f;
  f.p->scenes.c.ringList[0].depth = -220;
  const auto before = f.p->scenes.c.ringList;
  ASSERT_EQ(f.p->scenes.c.ringCounter, 30);
  f.setPosition(13, 5);
  drawSceneC(*f.p, f.screen());
  EXPECT_EQ(f.p->scenes.c.ringCounter, 31);
  EXPECT_EQ(f.p->scenes.c.ringList[0].depth, before[1].depth);
  EXPECT_EQ(f.p->scenes.c.ringList[0].centreX, before[1].centreX);
  for (int i = 1; i < 29; ++i) {
    EXPECT_EQ(f.p->scenes.c.ringList[i].depth, before[i + 1].depth - 88) << i;
    EXPECT_EQ(f.p->scenes.c.ringList[i].angle, before[i + 1].angle) << i;
  }
  const scenes::RingRecord& fresh = f.p->scenes.c.ringList[29];
  EXPECT_EQ(fresh.depth, 5800 - 88);
  EXPECT_EQ(fresh.centreX, effects::sinePathX(300, 1, 30) + 195);
  EXPECT_EQ(fresh.centreY, effects::sinePathY(300, 1, 30) + 185);
  EXPECT_EQ(fresh.angle, effects::sinePathY(60, 2, 180));
}

TEST(SceneC, LastRingRecycledKeepsTheNewDepth) {
  SceneCFixture f;
  f.p->scenes.c.ringList[29].depth = -220;
  f.setPosition(13, 5);
  drawSceneC(*f.p, f.screen());
  EXPECT_EQ(f.p->scenes.c.ringCounter, 31);
  EXPECT_EQ(f.p->scenes.c.ringList[29].depth, 5800);
}

struct DepthCase {
  std::int32_t depth;
  bool windowChanged;
};

class SceneCRingLight : public ::testing::TestWithParam<DepthCase> {};

// With every depth at 1740 or more no ring line has any brightness and no sprite is drawn, so the
// inside of the window shows the picture untouched; at 1739 the lines add 1.
TEST_P(SceneCRingLight, WindowInsideShowsThePictureOnlyWhenRingsAreDark) {
  SceneCFixture f;
  for (scenes::RingRecord& r : f.p->scenes.c.ringList) r.depth = GetParam().depth + 88;
  f.setPosition(14, 20);
  drawSceneC(*f.p, f.screen());
  bool changed = false;
  for (int y = 71; y <= 299; ++y)
    for (int x = 11; x <= 379; ++x) {
      const std::size_t i = static_cast<std::size_t>(y - core::kBandTop) * core::kFrameWidth + x;
      std::uint32_t want;
      std::memcpy(&want, f.p->scenes.c.hatterImage.data() + i * 4, 4);
      if ((SceneFixture::pixel(f.screen(), x, y) & 0xFFFFFFu) != (want & 0xFFFFFFu)) changed = true;
    }
  EXPECT_EQ(changed, GetParam().windowChanged);
}

// The depth before the move is depth + 88; the pass draws at depth + 88 + 300.
INSTANTIATE_TEST_SUITE_P(Depths, SceneCRingLight,
                         ::testing::Values(DepthCase{1740 - 88, false}, DepthCase{3000, false},
                                           DepthCase{1739 - 88, true}));

TEST(SceneC, PassCounterAndClipsAfterAPass) {
  SceneCFixture f;
  f.setPosition(12, 9);
  drawSceneC(*f.p, f.screen());
  drawSceneC(*f.p, f.screen());
  EXPECT_EQ(f.p->scenes.c.sceneCFrameCount, 2u);
  const core::ClipRect& line = f.p->clipRects.lineClip;
  const core::ClipRect& sprite = f.p->clipRects.spriteClip;
  EXPECT_EQ(line.xMin, 11);
  EXPECT_EQ(line.yMax, 299);
  EXPECT_EQ(sprite.xMin, 10);
  EXPECT_EQ(sprite.xMax, 380);
  EXPECT_EQ(sprite.yMin, 70);
  EXPECT_EQ(sprite.yMax, 300);
}

}  // namespace
}  // namespace marovel::scenes
