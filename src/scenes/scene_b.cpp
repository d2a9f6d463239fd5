// scene_b.cpp: a still picture shown through a mosaic whose block size follows the music level,
// under the "tarem2" wire flight. During order 8 the picture fades in from white in workFrame;
// afterwards workFrame keeps the state reached at the last pass of order 8. The scene's loading
// parts and its table entry are at the end.
#include <algorithm>
#include <cstdint>

#include "assets/images.hpp"
#include "core/clock.hpp"
#include "core/extended.hpp"
#include "core/frame_buffer.hpp"
#include "core/tables.hpp"
#include "draw/blend.hpp"
#include "effects/mosaic.hpp"
#include "engine3d/animated_scene.hpp"
#include "engine3d/wire_scene.hpp"
#include "scenes/image_view.hpp"
#include "scenes/presentation.hpp"
#include "scenes/scene_b.hpp"
#include "scenes/scene_detail.hpp"
#include "scenes/scenes.hpp"

namespace marovel::scenes {

namespace {

constexpr std::uint32_t kFadeOrder = 8;
constexpr std::uint8_t kWhiteByte = 255;  // every byte of the white band, the spare one too
constexpr std::uint32_t kMaxFadeFactor = 255;
constexpr std::uint32_t kKeyTimeOffset = 1099;
constexpr core::Extended kKeyTimeScale = 0.02L;
constexpr draw::glow8_t kPeakIntensity = 0xBFFF;

}  // namespace

// The mosaic block size for a music level: s = ((level + 13) >> 2) - 3 in unsigned 32-bit
// arithmetic, cut to a signed 16-bit number; the size is s + 1, taken as unsigned. Levels 0..2
// give 1 (a copy), 128 gives 33, 255 gives 65; a negative s gives a size larger than the band, so
// the band shows its mean colour. s = -1 would give 0, which has no meaning as a block size: it
// is drawn as 1.
std::uint32_t sceneBBlockSize(std::uint32_t level) {
  const std::uint32_t s = ((level + 13u) >> 2) - 3u;
  const auto s16 = static_cast<std::int16_t>(static_cast<std::uint16_t>(s & 0xFFFFu));
  const auto size = static_cast<std::uint32_t>(static_cast<std::int32_t>(s16) + 1);
  return size == 0 ? 1u : size;
}

void drawSceneB(Presentation& p, core::FrameBuffer& frame) {
  SceneBState& st = p.scenes.b;
  core::FrameBuffer& work = *p.workFrame;
  if (p.musicOrder == kFadeOrder) {
    // The picture at 4 * row / 256 strength over white. A pattern of more than 64 rows would push
    // the factor past 255; it holds at 255 there.
    const std::uint32_t factor = std::min(4u * p.musicRow, kMaxFadeFactor);
    draw::blendViewportOver(bytesOrBlack(st.marovel2Image, core::kBandBytes), work, factor, kWhiteByte);
  }

  const std::uint32_t size = sceneBBlockSize(p.musicLevel);
  effects::drawMosaic(core::kFrameWidth, core::kBandRows, size, size, 0, 0, work.band(), frame.band());

  drawOverlay(p);

  const float keyTime = static_cast<float>(
      static_cast<core::Extended>(core::clockTicks(p.clock, 40) + kKeyTimeOffset) * kKeyTimeScale);
  engine3d::drawAnimatedWireScene(frame, core::sharedShadeTable(), st.tarem2Scene.mesh, st.tarem2Scene.camera,
                                  keyTime, kPeakIntensity);
}

namespace {

void loadFlight(Presentation& p) {
  AnimatedScene& flight = p.scenes.b.tarem2Scene;
  engine3d::loadAnimatedScene(p.archive, flight.mesh, flight.camera, "tarem2.s3d", "tarem2.key");
}
void loadPicture(Presentation& p) { p.scenes.b.marovel2Image = assets::loadImage(p.archive, "marovel2.32"); }

constexpr LoadPart kLoads[] = {
    {16, "tarem2.s3d, tarem2.key", loadFlight},
    {29, "marovel2.32", loadPicture},
};

}  // namespace

SceneEntry sceneEntryB() { return {drawSceneB, kLoads, nullptr, nullptr}; }

}  // namespace marovel::scenes
