// scene_c.cpp: the ring tunnel in a framed window over a still picture, with the level meter.
// Thirty eight-point outline rings fly toward the viewer along a winding path; each ring's
// outline morphs over the music order between a circle, a square and a four-pointed star and sways
// in rotation. Rings are additive lines with a glowing sprite at every corner, joined to the ring
// before by tunnel walls. Rings move 88 depth units per pass and are recycled at the far end.
// Below the window the level meter is drawn and softened by an in-place blur. The scene's loading
// part, its set-up (the tables) and its table entry are at the end.
#include <array>
#include <cstdint>

#include "assets/images.hpp"
#include "core/clock.hpp"
#include "core/exact.hpp"
#include "core/frame_buffer.hpp"
#include "draw/blur.hpp"
#include "draw/glow.hpp"
#include "draw/sprites.hpp"
#include "effects/level_meter.hpp"
#include "effects/sine_path.hpp"
#include "scenes/image_view.hpp"
#include "scenes/presentation.hpp"
#include "scenes/scene_c.hpp"
#include "scenes/scenes.hpp"

namespace marovel::scenes {

namespace {

constexpr core::ClipRect kWindowClip{10, 380, 70, 300};  // the window and its frame lines
constexpr core::ClipRect kRingClip{11, 379, 71, 299};    // inside the frame lines
constexpr std::int32_t kFrameStartBrightness = 128;
constexpr std::int32_t kFrameEndBrightness = 64;
constexpr std::int32_t kDepthBias = 300;      // z = depth + 300
constexpr std::int32_t kDepthStep = 88;       // depth units per pass
constexpr std::int32_t kRecycleDepth = -299;  // a ring nearer than this is recycled
constexpr std::int32_t kNewRingDepth = 5800;
constexpr std::int32_t kFocal = 900;
constexpr std::int32_t kSpriteSize = 64;
constexpr std::int32_t kSpriteHalf = 32;
constexpr std::size_t kSpriteBytes = kSpriteSize * kSpriteSize * 4;
constexpr int kMorphRows = 63;  // row 63 reaches the target outline

using Shape = std::array<OutlinePoint, kOutlinePoints>;

void copyShape(std::array<OutlinePoint, kOutlinePoints>& to, const Shape& from) { to = from; }

// The outline pair of the order (only orders 12..15 set one; others keep the last pair).
void pickOutlinePair(Presentation& p, SceneCState& st) {
  switch (p.musicOrder) {
    case 12:
      copyShape(st.morphFrom, p.scenes.c.circleShape);
      copyShape(st.morphTo, p.scenes.c.squareShape);
      break;
    case 13:
      copyShape(st.morphFrom, p.scenes.c.squareShape);
      copyShape(st.morphTo, p.scenes.c.starShape);
      break;
    case 14:
      copyShape(st.morphFrom, p.scenes.c.starShape);
      copyShape(st.morphTo, p.scenes.c.squareShape);
      break;
    case 15:
      copyShape(st.morphFrom, p.scenes.c.squareShape);
      copyShape(st.morphTo, p.scenes.c.circleShape);
      break;
    default:
      break;
  }
}

// Outline of this pass: from + nearest(row * (to - from) / 63), the step held as a float.
void morphOutlineByRow(SceneCState& st, std::uint32_t row) {
  for (int k = 0; k < 8; ++k) {
    const float dx =
        static_cast<float>(static_cast<core::Extended>(st.morphTo[k].x - st.morphFrom[k].x) / kMorphRows);
    const float dy =
        static_cast<float>(static_cast<core::Extended>(st.morphTo[k].y - st.morphFrom[k].y) / kMorphRows);
    st.morphOutline[k].x = core::roundHalfEven(static_cast<core::Extended>(dx) * row) + st.morphFrom[k].x;
    st.morphOutline[k].y = core::roundHalfEven(static_cast<core::Extended>(dy) * row) + st.morphFrom[k].y;
  }
}

// A phase for the sine paths: the low 16 bits, signed.
std::int16_t phase(std::uint32_t value) { return static_cast<std::int16_t>(value & 0xFFFFu); }

// Drops ring record 1, moves the others one slot nearer and makes a new far ring 30 from the
// ring counter's place on the path.
void recycleRings(Presentation& p) {
  for (int m = 1; m < kRingCount; ++m) p.scenes.c.ringList[m - 1] = p.scenes.c.ringList[m];
  const auto n = static_cast<std::uint32_t>(p.scenes.c.ringCounter);
  RingRecord& r = p.scenes.c.ringList[kRingCount - 1];
  r.depth = kNewRingDepth;
  r.centreX = effects::sinePathX(phase(10 * n), 1, 30) + 195;
  r.centreY = effects::sinePathY(phase(10 * n), 1, 30) + 185;
  r.angle = effects::sinePathY(phase(2 * n), 2, 180);
  p.scenes.c.ringCounter = static_cast<std::int32_t>(n + 1);
}

void drawRings(Presentation& p, SceneCState& st, core::FrameBuffer& frame) {
  const core::ClipRect& lineClip = p.clipRects.lineClip;
  const std::int32_t sway = effects::sineScreenX(phase(st.sceneCFrameCount), 3, 80);
  const std::uint8_t* sprite = bytesOrBlack(p.flareTextures[0], kSpriteBytes);
  for (int i = 0; i < kRingCount; ++i) {
    RingRecord& ring = p.scenes.c.ringList[i];
    const std::int32_t z = ring.depth + kDepthBias;
    std::int32_t lineBrightness = 255 - (z >> 3);
    if (lineBrightness < 0) lineBrightness = 0;
    std::int32_t spriteBrightness = 255 - z / 5;
    if (spriteBrightness < 0) spriteBrightness = 0;

    for (int k = 0; k < 8; ++k) {
      const std::int32_t angle = ring.angle + sway;
      const effects::RotatedPoint r = effects::rotatePoint(st.morphOutline[k].x, st.morphOutline[k].y, angle);
      OutlinePoint& q = st.ringPoints[k];
      q.x = (r.x / 11) * kFocal / z + ring.centreX;
      q.y = (r.y / 17) * kFocal / z + ring.centreY;
      if (spriteBrightness > 0 && q.x - kSpriteHalf < 379 && q.y - kSpriteHalf < 299) {
        draw::drawAdditiveSprite(q.x - kSpriteHalf, q.y - kSpriteHalf, kSpriteSize, kSpriteSize,
                                 static_cast<std::uint32_t>(spriteBrightness), sprite, frame,
                                 p.clipRects.spriteClip);
      }
    }
    for (int k = 0; k < 7; ++k) {
      draw::drawAdditiveLine(frame, lineClip, st.ringPoints[k].x, st.ringPoints[k].y, lineBrightness,
                             st.ringPoints[k + 1].x, st.ringPoints[k + 1].y, lineBrightness);
    }
    draw::drawAdditiveLine(frame, lineClip, st.ringPoints[0].x, st.ringPoints[0].y, lineBrightness,
                           st.ringPoints[7].x, st.ringPoints[7].y, lineBrightness);

    ring.depth -= kDepthStep;
    // The ring that moves into this slot is neither drawn nor moved in this pass.
    if (ring.depth < kRecycleDepth) recycleRings(p);

    if (i != 0) {
      for (int k = 0; k < 8; ++k) {
        draw::drawAdditiveLine(frame, lineClip, st.ringPoints[k].x, st.ringPoints[k].y, lineBrightness,
                               st.previousRingPoints[k].x, st.previousRingPoints[k].y, lineBrightness);
      }
    }
    st.previousRingPoints = st.ringPoints;
  }
}

}  // namespace

void drawSceneC(Presentation& p, core::FrameBuffer& frame) {
  SceneCState& st = p.scenes.c;
  pickOutlinePair(p, st);
  morphOutlineByRow(st, p.musicRow);

  p.clipRects.spriteClip = kWindowClip;
  core::copyPixels(pixelsOrBlack(st.hatterImage, core::kBandPixels), frame.band(), core::kBandPixels);

  // The window frame, drawn inside the window clip; the rings then stay inside the frame lines.
  core::ClipRect& lineClip = p.clipRects.lineClip;
  lineClip = kWindowClip;
  draw::drawAdditiveLine(frame, lineClip, 10, 70, kFrameStartBrightness, 380, 70, kFrameEndBrightness);
  draw::drawAdditiveLine(frame, lineClip, 380, 70, kFrameStartBrightness, 380, 300, kFrameEndBrightness);
  draw::drawAdditiveLine(frame, lineClip, 380, 300, kFrameStartBrightness, 10, 300, kFrameEndBrightness);
  draw::drawAdditiveLine(frame, lineClip, 10, 300, kFrameStartBrightness, 10, 70, kFrameEndBrightness);
  lineClip = kRingClip;

  drawRings(p, st, frame);

  effects::recordMusicLevel(*st.levelMeter, readMusicLevel(p));
  effects::drawLevelMeter(*st.levelMeter, 10, 315, frame);
  draw::blurRect(core::kFrameWidth, 8, 312, 117, 388, frame.pixels, frame.pixels);
  ++st.sceneCFrameCount;
}

// Scene C's fixed tables, built once after loading.
void fillSceneCTables(SceneCState& c) {
  c.circleShape = {{{0, 1000},
                    {707, 707},
                    {1000, 0},
                    {707, -707},
                    {0, -1000},
                    {-707, -707},
                    {-1000, 0},
                    {-707, 707},
                    {0, 0}}};
  c.squareShape = {{{0, 1000},
                    {1000, 1000},
                    {1000, 0},
                    {1000, -1000},
                    {0, -1000},
                    {-1000, -1000},
                    {-1000, 0},
                    {-1000, 1000},
                    {0, 0}}};
  c.starShape = {{{0, 2000},
                  {500, 500},
                  {2000, 0},
                  {500, -500},
                  {0, -2000},
                  {-500, -500},
                  {-2000, 0},
                  {-500, 500},
                  {0, 0}}};
  c.ringCounter = 0;
  for (int i = 1; i <= kRingCount; ++i) {
    const std::int32_t n = c.ringCounter;
    RingRecord& ring = c.ringList[i - 1];
    ring.depth = 200 * i - 200;
    // The sine paths take and return 16-bit values; the results widen before the centre is added.
    ring.centreX = std::int32_t{effects::sinePathX(static_cast<std::int16_t>(10 * n), 1, 30)} + 195;
    ring.centreY = std::int32_t{effects::sinePathY(static_cast<std::int16_t>(10 * n), 1, 30)} + 185;
    ring.angle = effects::sinePathY(static_cast<std::int16_t>(2 * n), 2, 180);
    ++c.ringCounter;
  }
}

namespace {

void loadPicture(Presentation& p) { p.scenes.c.hatterImage = assets::loadImage(p.archive, "hatter3.32"); }

constexpr LoadPart kLoads[] = {
    {22, "hatter3.32", loadPicture},
};

void setUpSceneC(Presentation& p) { fillSceneCTables(p.scenes.c); }

}  // namespace

SceneEntry sceneEntryC() { return {drawSceneC, kLoads, setUpSceneC, nullptr}; }

}  // namespace marovel::scenes
