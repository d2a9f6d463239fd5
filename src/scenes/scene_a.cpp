// scene_a.cpp: the opening scene, a scrolling bump landscape. Two byte images scroll sideways in
// opposite directions to make the texture plane, a third scrolls upward as the height plane, and
// the bump pass lights the one through the other in green. A dot map of the two scrolling images
// sits in the lower left corner inside a thin frame, and from order 4 on the sprite swarm fades in
// over 32 passes. Everything is redrawn each pass; only the swarm's fade-in counter
// (scene_a.hpp) carries over. The scene's loading parts, its start and its table entry are at the
// end.
#include <cstdint>

#include "assets/images.hpp"
#include "core/clock.hpp"
#include "core/frame_buffer.hpp"
#include "draw/glow.hpp"
#include "effects/bump_map.hpp"
#include "engine3d/swarm.hpp"
#include "scenes/image_view.hpp"
#include "scenes/presentation.hpp"
#include "scenes/scene_a.hpp"
#include "scenes/scenes.hpp"
#include "scenes/scroll.hpp"

namespace marovel::scenes {

namespace {

constexpr int kWideRow = 4096;        // row length of "mrvl1gb.raw" and "fm1gb.raw"
constexpr int kLappRow = 640;         // row length of "lapp.raw"
constexpr int kTopOnlyLastRow = 320;  // image F covers band rows 0..320 only
constexpr int kFRowOffset = 38;       // image F is read 38 rows further down
constexpr int kFColumnOffset = 3456;  // ... and from column 3456
constexpr int kDotStep = 8;           // the dot map samples every 8th row and column
constexpr int kDotColumns = 941;      // sampled columns 0..940, wider than the screen
constexpr int kDotLeft = 10;          // the dot map's top-left pixel
constexpr int kDotTop = 370;
constexpr std::int32_t kFrameBrightness = 155;
constexpr std::uint32_t kSwarmFadePasses = 32;
constexpr std::size_t kSpriteBytes = 64 * 64 * 4;  // each of the three 64 x 64 flare sprites

// Linear offsets of the three images at band row y, column x and scroll t. The offsets grow with
// t; the reads take them modulo each image's size (see scroll.hpp), so they never leave the image.
std::int64_t offsetM(int y, int x, std::uint32_t t) {
  return static_cast<std::int64_t>(y) * kWideRow + x + t;
}
std::int64_t offsetF(int y, int x, std::uint32_t t) {
  return static_cast<std::int64_t>(y + kFRowOffset) * kWideRow + kFColumnOffset + x -
         static_cast<std::int64_t>(t);
}
std::int64_t offsetL(int y, std::uint32_t t) { return (static_cast<std::int64_t>(y) + t) * kLappRow; }

// Texture plane (2b + a) and height plane (255 - L) for the whole band, row by row.
// Each row's stretches of the images are read in place where they do not wrap (wrappedBytes).
void buildPlanes(Presentation& p, const SceneAState& st, std::uint32_t t) {
  std::uint8_t scratchM[core::kFrameWidth];
  std::uint8_t scratchF[core::kFrameWidth];
  std::uint8_t scratchL[core::kFrameWidth];
  for (int y = 0; y < core::kBandRows; ++y) {
    const std::uint8_t* rowM = wrappedBytes(st.mrvl1gbImage, offsetM(y, 0, t), core::kFrameWidth, scratchM);
    const std::uint8_t* rowL = wrappedBytes(st.lappImage, offsetL(y, t), core::kFrameWidth, scratchL);
    std::uint8_t* texture = p.bytePlane1.get() + static_cast<std::size_t>(y) * core::kFrameWidth;
    std::uint8_t* heights = p.bytePlane2.get() + static_cast<std::size_t>(y) * core::kFrameWidth;
    // Every pixel of the row: texture 2 * (F >> 2) + (M >> 2), height 255 - L; F is zero below
    // row 320.
    if (y > kTopOnlyLastRow) {
      for (int x = 0; x < core::kFrameWidth; ++x) texture[x] = static_cast<std::uint8_t>(rowM[x] >> 2);
    } else {
      const std::uint8_t* rowF = wrappedBytes(st.fm1gbImage, offsetF(y, 0, t), core::kFrameWidth, scratchF);
      for (int x = 0; x < core::kFrameWidth; ++x)
        texture[x] = static_cast<std::uint8_t>(2 * (rowF[x] >> 2) + (rowM[x] >> 2));
    }
    for (int x = 0; x < core::kFrameWidth; ++x) heights[x] = static_cast<std::uint8_t>(255 - rowL[x]);
  }
}

// The 118 x 45 grey dots at columns 10..127, rows 370..414: v = 2a + b (weights swapped against
// the texture plane); the spare byte of each dot pixel is kept.
void drawDotMap(const SceneAState& st, core::FrameBuffer& frame, std::uint32_t t) {
  // Each sampled row's stretch of both images read at once: a = M >> 2 and b = F >> 2 (F zero
  // below row 320) at every eighth column.
  std::uint8_t scratchM[kDotColumns];
  std::uint8_t scratchF[kDotColumns];
  static constexpr std::uint8_t kNoF[kDotColumns] = {};
  for (int y = 0; y < core::kBandRows; y += kDotStep) {
    const std::uint8_t* rowM = wrappedBytes(st.mrvl1gbImage, offsetM(y, 0, t), kDotColumns, scratchM);
    const std::uint8_t* rowF =
        y > kTopOnlyLastRow ? kNoF : wrappedBytes(st.fm1gbImage, offsetF(y, 0, t), kDotColumns, scratchF);
    for (int x = 0; x < kDotColumns; x += kDotStep) {
      const auto v = static_cast<std::uint8_t>(2 * (rowM[x] >> 2) + (rowF[x] >> 2));
      std::uint8_t* px =
          frame.bytes() +
          (static_cast<std::size_t>(kDotTop + y / kDotStep) * core::kFrameWidth + kDotLeft + x / kDotStep) *
              4;
      px[0] = v;
      px[1] = v;
      px[2] = v;
    }
  }
}

}  // namespace

void drawSceneA(Presentation& p, core::FrameBuffer& frame) {
  SceneAState& st = p.scenes.a;
  const std::uint32_t t = core::clockTicks(p.clock, 91) >> 1;

  buildPlanes(p, st, t);
  effects::drawBumpMapOnFill(frame, p.bytePlane2.get(), p.bytePlane1.get(), 0);
  drawDotMap(st, frame, t);

  // The thin frame around the dot map.
  const core::ClipRect& clip = p.clipRects.lineClip;
  draw::drawAdditiveLine(frame, clip, 9, 369, kFrameBrightness, 9, 416, kFrameBrightness);
  draw::drawAdditiveLine(frame, clip, 128, 369, kFrameBrightness, 128, 416, kFrameBrightness);
  draw::drawAdditiveLine(frame, clip, 9, 369, kFrameBrightness, 128, 369, kFrameBrightness);
  draw::drawAdditiveLine(frame, clip, 9, 416, kFrameBrightness, 128, 416, kFrameBrightness);

  // The sprite swarm from order 4 on; its brightness factor counts passes up to 32.
  if (p.musicOrder > 3) {
    if (st.sceneAFrameCount < kSwarmFadePasses) ++st.sceneAFrameCount;
    const std::uint8_t* const sprites[3] = {bytesOrBlack(p.flareTextures[0], kSpriteBytes),
                                            bytesOrBlack(p.flareTextures[1], kSpriteBytes),
                                            bytesOrBlack(p.flareTextures[2], kSpriteBytes)};
    engine3d::drawSpriteSwarm(frame, st.spriteSwarm, sprites, static_cast<float>(t),
                              static_cast<std::int32_t>(st.sceneAFrameCount), p.clipRects.spriteClip);
  }
}

namespace {

void loadSpriteSwarm(Presentation& p) { engine3d::initSpriteSwarm(p.scenes.a.spriteSwarm, p.random); }
void loadFm1gb(Presentation& p) { p.scenes.a.fm1gbImage = assets::loadImage(p.archive, "fm1gb.raw"); }
void loadMrvl1gb(Presentation& p) { p.scenes.a.mrvl1gbImage = assets::loadImage(p.archive, "mrvl1gb.raw"); }
void loadLapp(Presentation& p) { p.scenes.a.lappImage = assets::loadImage(p.archive, "lapp.raw"); }

constexpr LoadPart kLoads[] = {
    {14, "the sprite swarm, seeded with 202", loadSpriteSwarm},
    {20, "fm1gb.raw", loadFm1gb},
    {21, "mrvl1gb.raw", loadMrvl1gb},
    {25, "lapp.raw", loadLapp},
};

// The swarm fades in anew from the music's start.
void startSceneA(Presentation& p) { p.scenes.a.sceneAFrameCount = 0; }

}  // namespace

SceneEntry sceneEntryA() { return {drawSceneA, kLoads, nullptr, startSceneA}; }

}  // namespace marovel::scenes
