// scene_a_test.cpp: the scrolling landscape's planes, its dot map and the swarm's fade-in counter.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/swarm.hpp"
#include "scene_fixture.hpp"
#include "scenes/scenes.hpp"
#include "scenes/scroll.hpp"

namespace marovel::scenes {
namespace {

using testing::SceneFixture;

struct SceneAFixture : SceneFixture {
  SceneAFixture() {
    p->scenes.a.mrvl1gbImage = testing::hashedBytes(4096 * 361, 31);
    p->scenes.a.fm1gbImage = testing::hashedBytes(4096 * 360, 32);
    p->scenes.a.lappImage = testing::hashedBytes(640 * 4200, 33);
    for (auto& t : p->flareTextures) t = testing::hashedBytes(64 * 64 * 4, 34);
  }
  std::uint8_t m(std::size_t i) const {
    return p->scenes.a.mrvl1gbImage[i % p->scenes.a.mrvl1gbImage.size()];
  }
  std::uint8_t fm(std::size_t i) const { return p->scenes.a.fm1gbImage[i % p->scenes.a.fm1gbImage.size()]; }
};

struct ScrollCase {
  std::uint32_t ms;  // clock time; t = clockTicks(91) >> 1 = ms / 20
};

class SceneAPlanes : public ::testing::TestWithParam<ScrollCase> {};

// Texture plane 2 * (F >> 2) + (M >> 2), with F only for rows 0..320 (rows 321..359 take M
// alone), height plane 255 - L; the offsets move with t and wrap at the images' ends.
TEST_P(SceneAPlanes, TextureAndHeightPlanesFollowTheScroll) {
  SceneAFixture f;
  f.setTime(GetParam().ms);
  f.setPosition(1, 0);
  drawSceneA(*f.p, *f.p->screenFrame);
  const std::size_t t = GetParam().ms / 20;
  for (int y = 0; y < 360; y += 3)
    for (int x = 0; x < 640; x += 5) {
      const std::uint32_t a = f.m(static_cast<std::size_t>(y) * 4096 + x + t) >> 2;
      const std::int64_t fOffset =
          static_cast<std::int64_t>(y + 38) * 4096 + 3456 + x - static_cast<std::int64_t>(t);
      const std::int64_t fSize = static_cast<std::int64_t>(f.p->scenes.a.fm1gbImage.size());
      const std::uint32_t b =
          y > 320 ? 0u : f.fm(static_cast<std::size_t>(((fOffset % fSize) + fSize) % fSize)) >> 2;
      ASSERT_EQ(f.p->bytePlane1[y * 640 + x], 2 * b + a) << x << "," << y;
      const std::size_t lOffset =
          ((static_cast<std::size_t>(y) + t) * 640 + x) % f.p->scenes.a.lappImage.size();
      ASSERT_EQ(f.p->bytePlane2[y * 640 + x], 255 - f.p->scenes.a.lappImage[lOffset]) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Times, SceneAPlanes,
                         ::testing::Values(ScrollCase{0}, ScrollCase{61440}, ScrollCase{4200u * 20u + 60u},
                                           ScrollCase{4000000000u}));

// wrappedBytes gives the bytes copyWrapped copies, in place where they do not wrap: runs that end
// at the image's last byte, runs one byte past it, offsets before the start and far beyond the end,
// a run as long as the image, and an empty image.
struct WrappedCase {
  const char* name;
  std::size_t size;
  std::int64_t offset;
  std::size_t count;
  bool inPlace;
};

class ScrollWrappedBytes : public ::testing::TestWithParam<WrappedCase> {};

TEST_P(ScrollWrappedBytes, GivesWhatCopyWrappedCopies) {
  const WrappedCase& c = GetParam();
  const std::vector<std::uint8_t> image = testing::hashedBytes(c.size, 41);
  std::vector<std::uint8_t> copied(c.count, 0xAB), scratch(c.count, 0xCD);
  copyWrapped(image, c.offset, c.count, copied.data());
  const std::uint8_t* bytes = wrappedBytes(image, c.offset, c.count, scratch.data());
  EXPECT_EQ(std::memcmp(bytes, copied.data(), c.count), 0);
  EXPECT_EQ(bytes != scratch.data(), c.inPlace);
  if (c.inPlace) {
    EXPECT_GE(bytes, image.data());
    EXPECT_LE(bytes + c.count, image.data() + image.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, ScrollWrappedBytes,
                         ::testing::Values(WrappedCase{"start", 1000, 0, 640, true},
                                           WrappedCase{"endsAtTheLastByte", 1000, 360, 640, true},
                                           WrappedCase{"onePast", 1000, 361, 640, false},
                                           WrappedCase{"beforeTheStart", 1000, -5, 640, false},
                                           WrappedCase{"negativeInPlace", 1000, -1000, 640, true},
                                           WrappedCase{"farBeyond", 1000, 4000000000LL + 17, 640, true},
                                           WrappedCase{"farBeyondWrapping", 1000, 4000000000LL + 900, 640,
                                                       false},
                                           WrappedCase{"wholeImage", 640, 1280, 640, true},
                                           WrappedCase{"longerThanTheImage", 300, 10, 941, false},
                                           WrappedCase{"emptyImage", 0, 12, 640, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneA, RowsBelow320TakeImageMAlone) {
  SceneAFixture f;
  f.setTime(20 * 77);
  drawSceneA(*f.p, *f.p->screenFrame);
  for (int y = 321; y < 360; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(f.p->bytePlane1[y * 640 + x], f.m(static_cast<std::size_t>(y) * 4096 + x + 77) >> 2);
}

// At t = 0 the dot at (10, 370) shows 2 * (M[0] >> 2) + (F[38 * 4096 + 3456] >> 2) in blue, green
// and red; its spare byte is the 0 of the band clear. The grid covers columns 10..127, rows
// 370..414.
TEST(SceneA, DotMapAtTimeZero) {
  SceneAFixture f;
  std::memset(f.screen().bytes(), 0x77, core::kFrameBytes);
  drawSceneA(*f.p, *f.p->screenFrame);
  const std::uint32_t v = 2 * (f.m(0) >> 2) + (f.fm(38 * 4096 + 3456) >> 2);
  EXPECT_EQ(SceneFixture::pixel(f.screen(), 10, 370), v << 16 | v << 8 | v);
  // The last dot: column 127 (x = 936), row 414 (y = 352, below row 320: M alone, doubled).
  const std::uint32_t last = 2 * (f.m(352 * 4096 + 936) >> 2);
  EXPECT_EQ(SceneFixture::pixel(f.screen(), 127, 414) & 0xFFFFFFu, last << 16 | last << 8 | last);
}

// The dot map's frame: four additive lines of 155 around it.
TEST(SceneA, DotMapFrameLines) {
  SceneAFixture f;
  drawSceneA(*f.p, *f.p->screenFrame);
  // The corner (9, 369) gets 155 added (saturating) to whatever the bump pass left there.
  const std::uint32_t corner = SceneFixture::pixel(f.screen(), 9, 369);
  EXPECT_GE(corner & 0xFF, 155u);
  EXPECT_GE((corner >> 8) & 0xFF, 155u);
}

// No swarm before order 4; the first pass in order 4 counts 1, the count stops at 32.
TEST(SceneA, SwarmFadesInFromOrderFour) {
  SceneAFixture f;
  f.setPosition(3, 63);
  for (int i = 0; i < 5; ++i) drawSceneA(*f.p, *f.p->screenFrame);
  EXPECT_EQ(f.p->scenes.a.sceneAFrameCount, 0u);
  f.setPosition(4, 0);
  drawSceneA(*f.p, *f.p->screenFrame);
  EXPECT_EQ(f.p->scenes.a.sceneAFrameCount, 1u);
  for (int i = 0; i < 40; ++i) drawSceneA(*f.p, *f.p->screenFrame);
  EXPECT_EQ(f.p->scenes.a.sceneAFrameCount, 32u);
}

// The first pass in order 4 draws the swarm with factor 1 over the picture order 3 gives at the
// same time.
TEST(SceneA, FirstPassOfOrderFourDrawsTheSwarmAtFactorOne) {
  SceneAFixture f;
  engine3d::initSpriteSwarm(f.p->scenes.a.spriteSwarm, f.p->random);
  f.setTime(30000);
  f.setPosition(3, 10);
  drawSceneA(*f.p, *f.p->screenFrame);
  auto expected = std::make_unique<core::FrameBuffer>(f.screen());
  const std::uint8_t* const sprites[3] = {f.p->flareTextures[0].data(), f.p->flareTextures[1].data(),
                                          f.p->flareTextures[2].data()};
  engine3d::SpriteSwarm swarm = f.p->scenes.a.spriteSwarm;
  engine3d::drawSpriteSwarm(*expected, swarm, sprites, 1500.0f, 1, f.p->clipRects.spriteClip);
  f.setPosition(4, 0);
  drawSceneA(*f.p, *f.p->screenFrame);
  EXPECT_EQ(std::memcmp(expected->bytes(), f.screen().bytes(), core::kFrameBytes), 0);
}

}  // namespace
}  // namespace marovel::scenes
