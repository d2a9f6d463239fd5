// Additive sprites (clip edges, scaling, saturation) and the alpha blends, each fast form compared
// byte for byte with its table-driven reference.
#include "draw/sprites.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/tables.hpp"

namespace marovel::draw {
namespace {

// The sprites draw core's frames inside its clip rectangles.
using namespace marovel::core;

constexpr ClipRect kViewport{0, 639, 60, 419};
constexpr ClipRect kSceneCWindow{10, 380, 70, 300};

std::unique_ptr<FrameBuffer> filledFrame(std::uint32_t value) {
  auto frame = std::make_unique<FrameBuffer>();
  for (auto& p : frame->pixels) p = value;
  return frame;
}

std::unique_ptr<FrameBuffer> noiseFrame(std::uint32_t seed) {
  auto frame = std::make_unique<FrameBuffer>();
  std::mt19937 rng(seed);
  for (auto& p : frame->pixels) p = rng();
  return frame;
}

// A sprite whose pixel (c, r) is blue c, green r, red 255, spare 255.
std::vector<std::uint8_t> codedSprite(int w, int h) {
  std::vector<std::uint8_t> sprite(static_cast<std::size_t>(w) * h * 4);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      std::uint8_t* p = &sprite[(static_cast<std::size_t>(r) * w + c) * 4];
      p[0] = static_cast<std::uint8_t>(c);
      p[1] = static_cast<std::uint8_t>(r);
      p[2] = 255;
      p[3] = 255;
    }
  return sprite;
}

struct ClipCase {
  const char* name;
  ClipRect clip;
  std::int32_t x, y;
  int firstColumn, lastColumn, firstRow, lastRow;  // drawn area; lastRow < firstRow when empty
};

class SpriteClipEdges : public ::testing::TestWithParam<ClipCase> {};

TEST_P(SpriteClipEdges, DrawsExactlyTheClippedArea) {
  const ClipCase& c = GetParam();
  const auto sprite = codedSprite(64, 64);
  auto frame = filledFrame(0);
  drawAdditiveSprite(c.x, c.y, 64, 64, 255, sprite.data(), *frame, c.clip);
  for (int y = 0; y < core::kFrameHeight; ++y)
    for (int x = 0; x < core::kFrameWidth; ++x) {
      const std::uint32_t p = frame->pixels[y * 640 + x];
      const bool inside = x >= c.firstColumn && x <= c.lastColumn && y >= c.firstRow && y <= c.lastRow;
      if (!inside) {
        ASSERT_EQ(p, 0u) << "x " << x << " y " << y;
        continue;
      }
      // Sprite pixel (x - c.x, y - c.y), each byte times 255 >> 8; spare 255 adds 254.
      const std::uint32_t blue = ((x - c.x) * 255) >> 8, green = ((y - c.y) * 255) >> 8;
      ASSERT_EQ(p, 0xFEFE0000u | green << 8 | blue) << "x " << x << " y " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteClipEdges,
    ::testing::Values(
        // A corner left of the window is cut at column 10: sprite columns 5..63 land on 10..68.
        ClipCase{"LeftCut", kSceneCWindow, 5, 100, 10, 68, 100, 163},
        // The right edge is inclusive: a sprite at xMax draws that one column.
        ClipCase{"RightEdgeInclusive", kSceneCWindow, 380, 100, 380, 380, 100, 163},
        ClipCase{"PastRightEdge", kSceneCWindow, 381, 100, 1, 0, 1, 0},
        ClipCase{"EndsAtLeftEdge", kSceneCWindow, 10 - 64, 100, 1, 0, 1, 0},
        ClipCase{"OneColumnInFromLeft", kSceneCWindow, 11 - 64, 100, 10, 10, 100, 163},
        // The bottom edge is exclusive: row yMax itself is never drawn.
        ClipCase{"TopRowAtYMax", kSceneCWindow, 100, 300, 1, 0, 1, 0},
        ClipCase{"TopRowJustAboveYMax", kSceneCWindow, 100, 299, 100, 163, 299, 299},
        ClipCase{"BottomCut", kSceneCWindow, 100, 280, 100, 163, 280, 299},
        ClipCase{"TopCut", kSceneCWindow, 100, 40, 100, 163, 70, 103},
        ClipCase{"EndsAtYMin", kSceneCWindow, 100, 70 - 64, 1, 0, 1, 0},
        ClipCase{"ViewportBottom", kViewport, 600, 400, 600, 639, 400, 418}),
    [](const auto& info) { return std::string(info.param.name); });

struct IntensityCase {
  std::uint8_t spriteByte;
  std::uint32_t intensity;
  std::uint8_t frameByte;
  std::uint8_t expected;
};

class SpriteIntensity : public ::testing::TestWithParam<IntensityCase> {};

TEST_P(SpriteIntensity, AddsTheScaledByteWithSaturation) {
  const IntensityCase& c = GetParam();
  const std::vector<std::uint8_t> sprite(8 * 8 * 4, c.spriteByte);
  auto frame = filledFrame(c.frameByte * 0x01010101u);
  drawAdditiveSprite(100, 100, 8, 8, c.intensity, sprite.data(), *frame, kViewport);
  EXPECT_EQ(frame->pixels[103 * 640 + 104], c.expected * 0x01010101u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpriteIntensity,
                         ::testing::Values(IntensityCase{255, 0, 77, 77}, IntensityCase{255, 255, 0, 254},
                                           IntensityCase{128, 2, 0, 1}, IntensityCase{1, 255, 9, 9},
                                           IntensityCase{200, 200, 200, 255},
                                           IntensityCase{100, 128, 10, 60}));

// Every form of the sprite and the blend, each held to the table form.
constexpr core::SimdForm kSpritePaths[] = {core::SimdForm::kReference, core::SimdForm::kSse2,
                                           core::SimdForm::kAvx2};

TEST(Sprite, FastFormMatchesTheTableForm) {
  std::mt19937 rng(7);
  std::vector<std::uint8_t> sprite(64 * 64 * 4);
  for (auto& b : sprite) b = static_cast<std::uint8_t>(rng());
  const ClipRect clips[] = {kViewport, kSceneCWindow, {11, 379, 71, 299}};
  for (int trial = 0; trial < 200; ++trial) {
    const ClipRect& clip = clips[trial % 3];
    const std::int32_t x = static_cast<std::int32_t>(rng() % 760) - 90;
    const std::int32_t y = static_cast<std::int32_t>(rng() % 520) - 20;
    const std::int32_t w = 1 + static_cast<std::int32_t>(rng() % 64);
    const std::int32_t h = 1 + static_cast<std::int32_t>(rng() % 64);
    const std::uint32_t intensity = rng() % 256;
    const auto start = noiseFrame(trial);
    auto plain = std::make_unique<FrameBuffer>(*start);
    drawAdditiveSpriteReference(x, y, w, h, intensity, sprite.data(), *plain, clip);
    for (core::SimdForm path : kSpritePaths) {
      auto fast = std::make_unique<FrameBuffer>(*start);
      drawAdditiveSpriteWith(path, x, y, w, h, intensity, sprite.data(), *fast, clip);
      ASSERT_EQ(std::memcmp(fast->pixels, plain->pixels, core::kFrameBytes), 0)
          << "path " << static_cast<int>(path) << " x " << x << " y " << y << " w " << w << " h " << h
          << " intensity " << intensity;
    }
  }
}

struct BlendCase {
  std::uint32_t source, before, after;
};

class AlphaBlend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(AlphaBlend, SpareByteIsTheSourceOpacity) {
  const BlendCase& c = GetParam();
  auto source = filledFrame(c.source);
  auto viewport = filledFrame(c.before);
  blendAlphaViewport(*viewport, *source);
  EXPECT_EQ(viewport->pixels[200 * 640 + 333], c.after);
  EXPECT_EQ(viewport->pixels[59 * 640 + 333], c.before);   // above the band
  EXPECT_EQ(viewport->pixels[420 * 640 + 333], c.before);  // below the band
  auto rect = filledFrame(c.before);
  blendAlphaRect(*rect, *source, 3, 5, 7, 2);
  EXPECT_EQ(rect->pixels[6 * 640 + 9], c.after);
  EXPECT_EQ(rect->pixels[6 * 640 + 10], c.before);
  EXPECT_EQ(rect->pixels[7 * 640 + 9], c.before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlphaBlend,
    ::testing::Values(BlendCase{0x00FFFFFFu, 0x12345678u, 0x12345678u},  // a = 0
                      BlendCase{0xFFA0B0C0u, 0x12345678u, 0x12A0B0C0u},  // a = 255
                      BlendCase{0x80FFFFFFu, 0x44000000u, 0x44808080u},  // a = 128: 255 over 0
                      BlendCase{0x80000000u, 0x00FFFFFFu, 0x007F7F7Fu},  // 127/255 of 255
                      BlendCase{0x01FFFFFFu, 0x00000000u, 0x00010101u}));

// Every (opacity, byte) pair: the fast blend equals the ShadeTable form.
TEST(AlphaBlend, FastFormMatchesTheTableForAllPairs) {
  auto source = filledFrame(0);
  for (int a = 0; a < 256; ++a)
    for (int j = 0; j < 256; ++j)
      source->pixels[(100 + a) * 640 + 100 + j] =
          static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(j) << 16 |
          static_cast<std::uint32_t>(255 - j) << 8 | static_cast<std::uint32_t>(j ^ 0x5A);
  for (std::uint32_t background : {0x00000000u, 0xFFFFFFFFu, 0x8040C020u}) {
    auto plain = filledFrame(background);
    blendAlphaRectReference(*plain, *source, 100, 100, 256, 256);
    for (core::SimdForm path : kSpritePaths) {
      auto fast = filledFrame(background);
      blendAlphaRectWith(path, *fast, *source, 100, 100, 256, 256);
      ASSERT_EQ(std::memcmp(fast->pixels, plain->pixels, core::kFrameBytes), 0) << static_cast<int>(path);
    }
  }
}

TEST(AlphaBlend, FastFormsMatchTheTableFormOnNoise) {
  auto source = noiseFrame(11);
  auto fast = noiseFrame(12);
  auto plain = noiseFrame(12);
  blendAlphaViewport(*fast, *source);
  blendAlphaRectReference(*plain, *source, 0, 60, 640, 360);
  ASSERT_EQ(std::memcmp(fast->pixels, plain->pixels, core::kFrameBytes), 0);
  // Odd widths and offsets exercise the tail of each row.
  const int rects[][4] = {
      {0, 354, 350, 32}, {490, 258, 150, 32}, {350, 258, 140, 128}, {1, 2, 3, 4}, {637, 0, 3, 480}};
  // The same noise, and the same noise left opaque only at scattered pixels, as a glow layer is:
  // runs of wholly transparent pixels of every length between them, passed over.
  auto sparse = noiseFrame(11);
  for (std::size_t i = 0; i < core::kFramePixels; ++i)
    if (i % 37 != 0 && i % 101 != 5 && (i / 640) % 7 != 3) sparse->pixels[i] &= 0x00FFFFFFu;
  for (const core::FrameBuffer* layer : {source.get(), sparse.get()})
    for (core::SimdForm path : kSpritePaths) {
      auto pathFast = noiseFrame(12);
      auto pathPlain = noiseFrame(12);
      for (const auto& r : rects) {
        blendAlphaRectWith(path, *pathFast, *layer, r[0], r[1], r[2], r[3]);
        blendAlphaRectReference(*pathPlain, *layer, r[0], r[1], r[2], r[3]);
        ASSERT_EQ(std::memcmp(pathFast->pixels, pathPlain->pixels, core::kFrameBytes), 0)
            << static_cast<int>(path) << ": " << r[0] << "," << r[1];
      }
    }
}

}  // namespace
}  // namespace marovel::draw
