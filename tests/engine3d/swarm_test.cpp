// The scaled sprite and the two swarms: sizes, fast-against-plain, and repeatable shapes.
#include "engine3d/swarm.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "draw/draw_fixture.hpp"
#include "draw/sprite_scale.hpp"

namespace marovel::engine3d {

using draw::drawScaledSprite;
using draw::drawScaledSpriteReference;
namespace {

using testing::blackFrame;
using testing::shadeTable;

// Each byte is (k * 37 + k / 512) mod 256, so the pattern shifts by one every 512 bytes, which is
// one row of a 128-wide image: byte 1 is 37, byte 512 is 1.
std::vector<std::uint8_t> gradientImage(int w, int h) {
  std::vector<std::uint8_t> image(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t k = 0; k < image.size(); ++k)
    image[k] = static_cast<std::uint8_t>((k * 37 + k / 512) & 255);
  return image;
}

// The sprite covers cx - hw to cx + hw - 1 and cy - hh to cy + hh - 1, so a 128 x 128 image at
// half sizes 64 maps one source pixel to one frame pixel.
TEST(ScaledSprite, HalfSizesOfHalfTheImageDrawItOneToOne) {
  const std::vector<std::uint8_t> image = gradientImage(128, 128);
  auto frame = blackFrame();
  drawScaledSprite(*frame, shadeTable(), image.data(), 300, 200, 128, 128, 64, 64, 255);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // 300 - 64 = 236 and 300 + 63 = 363; likewise 200 - 64 = 136 and 200 + 63 = 263.
      const bool inside = x >= 236 && x <= 363 && y >= 136 && y <= 263;
      for (int c = 0; c < 4; ++c) {
        // At intensity 255 the first three bytes must equal the image's, while the fourth byte of
        // every pixel must stay 0 even inside the box.
        const int expected =
            inside && c < 3 ? image[(static_cast<std::size_t>(y - 136) * 128 + (x - 236)) * 4 + c] : 0;
        ASSERT_EQ(testing::byteAt(*frame, x, y, c), expected) << x << "," << y << "," << c;
      }
    }
  auto untouched = blackFrame();
  // Intensity 0 must leave every pixel black.
  drawScaledSprite(*untouched, shadeTable(), image.data(), 300, 200, 128, 128, 64, 64, 0);
  EXPECT_EQ(testing::litPixels(*untouched), 0);
}

// Both forms draw 400 sprites onto their own frames, each drawn over the last, so any single
// differing byte shows in the final comparison.
TEST(ScaledSprite, FastRowsMatchThePlainFormByteForByte) {
  const std::vector<std::uint8_t> image = gradientImage(128, 128);
  testing::TestRandom random{777};
  auto fast = blackFrame();
  auto plain = blackFrame();
  for (int n = 0; n < 400; ++n) {
    // Centres reach up to 300 pixels past each edge of the 640 x 480 frame, so clipping on all
    // four sides is exercised.
    const std::int32_t cx = random.range(-300, 940), cy = random.range(-200, 680);
    // Half widths from -2 include zero and negative sizes; every tenth draw may reach 900, wider
    // than the frame.
    const std::int32_t hw = random.range(-2, n % 10 == 0 ? 900 : 150);
    const std::int32_t hh = n % 3 == 0 ? hw : random.range(-2, 200);
    // Intensities run from -10 to 300, past both ends of 0 to 255.
    const std::int32_t intensity = random.range(-10, 300);
    drawScaledSprite(*fast, shadeTable(), image.data(), cx, cy, 128, 128, hw, hh, intensity);
    drawScaledSpriteReference(*plain, shadeTable(), image.data(), cx, cy, 128, 128, hw, hh, intensity);
  }
  EXPECT_TRUE(testing::sameFrames(*fast, *plain));
  // More than 100000 lit pixels shows the draws were not all clipped away, and no spare byte may
  // be written.
  EXPECT_GT(testing::litPixels(*fast), 100000);
  EXPECT_EQ(testing::litSpares(*fast), 0);
}

struct SizeCase {
  const char* name;
  float distance;
  // The expected size is the floor of 4 / factor^2 and 0 past a factor of 2: a factor of 0.5 gives
  // 16, and 2.01 gives 4 / 4.0401, whose floor is 0.
  float factor;  // z / distance
  std::int32_t size;
};

class FlareSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FlareSizes, FallWithTheSquareOfTheDepth) {
  const SizeCase& c = GetParam();
  EXPECT_EQ(flareSize(c.distance * c.factor, c.distance), c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, FlareSizes,
    ::testing::Values(SizeCase{"atTheTarget", 143.17f, 1.0f, 4}, SizeCase{"twiceAsFar", 143.17f, 2.0f, 1},
                      SizeCase{"twiceAsFarRound", 500.0f, 2.0f, 1}, SizeCase{"beyondTwice", 500.0f, 2.01f, 0},
                      SizeCase{"halfWay", 500.0f, 0.5f, 16}, SizeCase{"anEighth", 500.0f, 0.125f, 256},
                      // A tenth is no binary fraction: z / distance comes out
                      // a hair above 0.1 in any precision, so 4 / q^2 lies
                      // just below 400 and its floor is 399 (a 798 x 798 box).
                      SizeCase{"aTenth", 500.0f, 0.1f, 399}),
    [](const auto& info) { return std::string(info.param.name); });

// The first 18 bytes are a header that setup skips; the rest fill the texture, byte k holding k *
// 13 mod 256.
std::vector<std::uint8_t> flareFile() {
  std::vector<std::uint8_t> bytes(18 + kFlareTextureBytes);
  for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<std::uint8_t>(k * 13);
  return bytes;
}

// The double form of a flare's place against the plain one, value for value: random points at the
// swarm's scale and beyond, and the awkward ones: projections of zero, of -0, just either side of
// 2^-34 and 2^-57 (where the extended sum 210 + s starts to round), past the 32-bit range and NaN,
// and depths where 4 / (z / distance)^2 is a whole number or next to one.
struct FlarePlaceCase {
  const char* name;
  float low, high;  // camera-space x and y
  float zLow, zHigh;
};

class FlarePlaces : public ::testing::TestWithParam<FlarePlaceCase> {};

TEST_P(FlarePlaces, DoubleFormGivesThePlainFormsValues) {
  const FlarePlaceCase& c = GetParam();
  FlareSwarm swarm;
  // A zero-filled file is enough here, since only the camera that setup prepares is used.
  setUpFlareSwarm(swarm, std::vector<std::uint8_t>(18 + kFlareTextureBytes));
  const Camera& camera = swarm.camera;
  // Each case gets its own seed: "swarm" uses 300 * 1000 + 17 = 300017.
  testing::TestRandom random{static_cast<std::uint64_t>(c.high * 1000) + 17};
  // Picks one of 1000001 evenly spaced floats from lo to hi.
  const auto between = [&](float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(random.next() % 1000001u) / 1000000.0f;
  };
  // x = s * z / scaleX puts the float projection near s.
  const auto projectingTo = [&](double s, float z) {
    return static_cast<float>(s * z / static_cast<double>(camera.scaleX));
  };
  for (int i = 0; i < 20000; ++i) {
    core::Vector3 p{between(c.low, c.high), between(c.low, c.high), between(c.zLow, c.zHigh), 0};
    // Cases 0, 1 and 2 each take one draw in eight; the other five eighths keep the plain random
    // point.
    switch (random.next() % 8) {
      case 0: {
        const double edges[] = {0x1p-34, 0x1p-57, 0x1p-40};
        // The sign is random, so projections just above and just below zero are both tried.
        const double s = edges[random.next() % 3] * (random.next() % 2 ? 1 : -1);
        p.x = projectingTo(s, p.z);
        // k from -2 to 2 moves x by up to two floats; the sign of k picks the direction and stays
        // fixed while k runs down to 0.
        for (int k = random.range(-2, 2); k != 0; k += k > 0 ? -1 : 1) p.x = std::nextafter(p.x, k * 1e30f);
        break;
      }
      case 1: {
        // Zeros of both signs, values whose projection leaves the 32-bit range, and NaN, all on y.
        const float special[] = {0.0f, -0.0f, 3e30f, -3e30f, std::numeric_limits<float>::quiet_NaN()};
        p.y = special[random.next() % 5];
        break;
      }
      case 2: {
        // 4 / (z / distance)^2 = n for a whole n: z = distance * 2 / sqrt(n), and its neighbours.
        p.z =
            static_cast<float>(camera.distance * 2.0 / std::sqrt(static_cast<double>(random.range(1, 400))));
        for (int k = random.range(-2, 2); k != 0; k += k > 0 ? -1 : 1) p.z = std::nextafter(p.z, k * 1e30f);
        break;
      }
      default:
        break;
    }
    // Only depths above 1 are compared; the negated test also drops a NaN depth.
    if (!(p.z > 1.0f)) continue;
    const FlarePlace fast = placeFlareDouble(p, camera);
    const FlarePlace plain = placeFlareReference(p, camera);
    ASSERT_EQ(fast.x, plain.x) << p.x << " " << p.y << " " << p.z;
    ASSERT_EQ(fast.y, plain.y) << p.x << " " << p.y << " " << p.z;
    ASSERT_EQ(fast.size, plain.size) << p.x << " " << p.y << " " << p.z;
  }
}

INSTANTIATE_TEST_SUITE_P(Points, FlarePlaces,
                         ::testing::Values(FlarePlaceCase{"swarm", -300.0f, 300.0f, 300.0f, 800.0f},
                                           FlarePlaceCase{"near", -50.0f, 50.0f, 1.0f, 30.0f},
                                           FlarePlaceCase{"wide", -3e6f, 3e6f, 1.0f, 1e5f},
                                           FlarePlaceCase{"far", -1.0f, 1.0f, 1e30f, 3e38f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every byte except each fourth (index 3 mod 4) is lowered by 16 and floored at 0.
TEST(FlareSwarm, SetUpDarkensTheTextureAndKeepsTheSpareBytes) {
  auto swarm = std::make_unique<FlareSwarm>();
  const std::vector<std::uint8_t> file = flareFile();
  setUpFlareSwarm(*swarm, file);
  ASSERT_EQ(swarm->texture.size(), kFlareTextureBytes);
  for (std::size_t k = 0; k < kFlareTextureBytes; ++k) {
    const int b = file[18 + k];
    // For k = 0 the file byte is 18 * 13 mod 256 = 234 and becomes 218; for k = 3 it is 21 * 13
    // mod 256 = 17 and is kept.
    ASSERT_EQ(swarm->texture[k], k % 4 == 3 ? b : std::max(0, b - 16)) << k;
  }
  EXPECT_TRUE(swarm->ready);
  EXPECT_EQ(swarm->points.vertexCount, 128);
  EXPECT_EQ(swarm->camera.roll, 204.0f);
}

// A fresh generator and a fresh swarm on each call make two calls with the same count comparable;
// each reshape adds 128 vertices.
std::vector<core::Vector3> shapes(int calls) {
  core::RandomGenerator random;
  auto swarm = std::make_unique<FlareSwarm>();
  setUpFlareSwarm(*swarm, flareFile());
  std::vector<core::Vector3> all;
  for (int k = 0; k < calls; ++k) {
    reshapeFlareSwarm(*swarm, random);
    if (k == 0) {
      EXPECT_EQ(swarm->flareSeed, 27590);  // the first draw after seeding with 303
    }
    all.insert(all.end(), swarm->points.vertices.begin(), swarm->points.vertices.end());
  }
  return all;
}

TEST(FlareSwarm, TwoRunsGiveTheSameSeriesOfShapes) {
  const std::vector<core::Vector3> first = shapes(4);
  const std::vector<core::Vector3> second = shapes(4);
  ASSERT_EQ(first.size(), 4u * 128u);
  // memcmp compares bits, so even a -0 against a 0 or a differing NaN fails the test.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(core::Vector3)), 0);
  // Each call gives a new shape.
  EXPECT_NE(std::memcmp(first.data(), first.data() + 128, 128 * sizeof(core::Vector3)), 0);
  // Only x is bounded, to within 200 either side of zero.
  for (const core::Vector3& v : first) {
    EXPECT_GE(v.x, -200.0f);
    EXPECT_LE(v.x, 200.0f);
  }
}

TEST(FlareSwarm, DrawsAroundItsScreenCentre) {
  core::RandomGenerator random;
  auto swarm = std::make_unique<FlareSwarm>();
  // A uniform file gives a uniform texture: 184 in three bytes of four after darkening, 200 in the
  // fourth.
  std::vector<std::uint8_t> file(18 + kFlareTextureBytes, 200);
  setUpFlareSwarm(*swarm, file);
  reshapeFlareSwarm(*swarm, random);
  auto frame = blackFrame();
  drawFlareSwarm(*frame, shadeTable(), *swarm, 1000.0f, 255);
  EXPECT_GT(testing::litPixels(*frame), 0);
  EXPECT_EQ(testing::litSpares(*frame), 0);
  // Whole 32-bit pixels are compared with 0, so row 59 must stay black in every byte.
  for (int x = 0; x < 640; ++x) EXPECT_EQ(frame->pixels[59 * 640 + x], 0u);
}

TEST(SpriteSwarm, KeysFollowTheGeneratorSeededWith202) {
  core::RandomGenerator random;
  auto swarm = std::make_unique<SpriteSwarm>();
  // Each expected coordinate is one draw minus 100, taken in x, y, z order: 76 gives -24 and 8
  // gives -92.
  initSpriteSwarm(*swarm, random);
  // randomBelow(200) from seed 202 begins 76, 156, 159, 8, 11, 73.
  EXPECT_EQ(swarm->keys.keys[0].x, -24.0f);
  EXPECT_EQ(swarm->keys.keys[0].y, 56.0f);
  EXPECT_EQ(swarm->keys.keys[0].z, 59.0f);
  EXPECT_EQ(swarm->keys.keys[1].x, -92.0f);
  EXPECT_EQ(swarm->keys.keys[1].y, -89.0f);
  EXPECT_EQ(swarm->keys.keys[1].z, -27.0f);
  EXPECT_EQ(swarm->points.vertices[0].x, -24.0f);  // point 0 is key 0
  // A second default generator must give the same 64 points bit for bit.
  core::RandomGenerator again;
  auto second = std::make_unique<SpriteSwarm>();
  initSpriteSwarm(*second, again);
  EXPECT_EQ(
      std::memcmp(swarm->points.vertices.data(), second->points.vertices.data(), 64 * sizeof(core::Vector3)),
      0);
}

TEST(SpriteSwarm, DrawsInsideSpriteClip) {
  core::RandomGenerator random;
  auto swarm = std::make_unique<SpriteSwarm>();
  initSpriteSwarm(*swarm, random);
  std::vector<std::uint8_t> sprite(64 * 64 * 4, 255);
  // One all-white 64 x 64 image stands for all three sprites.
  const std::uint8_t* sprites[3] = {sprite.data(), sprite.data(), sprite.data()};
  auto frame = blackFrame();
  const core::ClipRect clip{100, 500, 100, 380};
  drawSpriteSwarm(*frame, *swarm, sprites, 500.0f, 32, clip);
  EXPECT_GT(testing::litPixels(*frame), 0);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (frame->pixels[y * 640 + x] != 0) {
        // The check takes both x bounds of the clip as drawable but stops y before 380.
        ASSERT_TRUE(x >= 100 && x <= 500 && y >= 100 && y < 380) << x << "," << y;
      }
}

}  // namespace
}  // namespace marovel::engine3d
