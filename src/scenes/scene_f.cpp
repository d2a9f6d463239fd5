// scene_f.cpp: a dark blue plate lit by additive bump mapping of a horizontally scrolling texture
// through a fixed height map, with the "virtua" wire flight drawn over everything, the overlay
// included. The flight's camera rolls slowly about its view axis. Nothing of its own carries over
// between passes; the roll stays in the flight's camera. The scene's loading parts and its table
// entry are at the end.
#include <cstdint>

#include "assets/images.hpp"
#include "core/clock.hpp"
#include "core/extended.hpp"
#include "core/frame_buffer.hpp"
#include "core/tables.hpp"
#include "effects/bump_map.hpp"
#include "engine3d/animated_scene.hpp"
#include "engine3d/wire_scene.hpp"
#include "scenes/image_view.hpp"
#include "scenes/presentation.hpp"
#include "scenes/scene_detail.hpp"
#include "scenes/scene_f.hpp"
#include "scenes/scenes.hpp"
#include "scenes/scroll.hpp"

namespace marovel::scenes {

namespace {

constexpr int kTextureRow = 4096;                   // row length of "bumptex.raw"
constexpr std::uint32_t kBaseColour = 0x01222340u;  // blue 64, green 35, red 34, spare 1
constexpr core::Extended kRollPerTick = 0.08L;      // degrees per 20 ms
constexpr std::uint32_t kKeyTimeOffset = 2333;
constexpr core::Extended kKeyTimeScale = 0.01L;
constexpr draw::glow8_t kPeakIntensity = 0xFFFF;

}  // namespace

// The flight's key time at clockTicks(40) = ticks: (ticks + 2333) * 0.01 in Extended, as a float.
float sceneFKeyTime(std::uint32_t ticks) {
  return static_cast<float>(static_cast<core::Extended>(ticks + kKeyTimeOffset) * kKeyTimeScale);
}

void drawSceneF(Presentation& p, core::FrameBuffer& frame) {
  SceneFState& st = p.scenes.f;
  // The scrolled texture, halved: row y of the plane is "bumptex.raw" from offset
  // y * 4096 + sceneTime. The offset grows with the clock and is taken modulo the image's size.
  std::uint8_t row[core::kFrameWidth];
  for (int y = 0; y < core::kBandRows; ++y) {
    copyWrapped(st.bumpTextureImage,
                static_cast<std::int64_t>(y) * kTextureRow + static_cast<std::int64_t>(p.sceneTime),
                core::kFrameWidth, row);
    std::uint8_t* plane = p.bytePlane3.get() + static_cast<std::size_t>(y) * core::kFrameWidth;
    for (int x = 0; x < core::kFrameWidth; ++x) plane[x] = static_cast<std::uint8_t>(row[x] >> 1);
  }

  effects::addBumpMapOnFill(frame, bytesOrBlack(st.bumpMapImage, core::kBytePlaneBytes), p.bytePlane3.get(),
                            kBaseColour);

  engine3d::AnimatedCamera& flight = st.virtuaScene.camera;
  flight.camera.roll =
      static_cast<float>(static_cast<core::Extended>(core::clockTicks(p.clock, 50)) * kRollPerTick);

  drawOverlay(p);

  engine3d::drawAnimatedWireScene(frame, core::sharedShadeTable(), st.virtuaScene.mesh, flight,
                                  sceneFKeyTime(core::clockTicks(p.clock, 40)), kPeakIntensity);
}

namespace {

void loadFlight(Presentation& p) {
  AnimatedScene& flight = p.scenes.f.virtuaScene;
  engine3d::loadAnimatedScene(p.archive, flight.mesh, flight.camera, "virtua.s3d", "virtua.key");
}
void loadBumpMap(Presentation& p) { p.scenes.f.bumpMapImage = assets::loadImage(p.archive, "bumpmap.raw"); }
void loadBumpTexture(Presentation& p) {
  p.scenes.f.bumpTextureImage = assets::loadImage(p.archive, "bumptex.raw");
}

constexpr LoadPart kLoads[] = {
    {15, "virtua.s3d, virtua.key", loadFlight},
    {23, "bumpmap.raw", loadBumpMap},
    {24, "bumptex.raw", loadBumpTexture},
};

}  // namespace

SceneEntry sceneEntryF() { return {drawSceneF, kLoads, nullptr, nullptr}; }

}  // namespace marovel::scenes
