// scene_g.cpp: the last scene. A fixed picture with two bands of scrolling greeting text, the
// twisting emblem drawn as cloud-textured glow, and on top a swarm of flares whose brightness saws
// down with the music rows and which is scattered anew at rows 11 and 43 of every pattern. It runs
// the same way in its own orders and under the closing fade; only the main loop's blend differs.
// Beyond its loaded data it keeps no state of its own: everything follows the clock and the row.
// The scene's loading parts and its table entry are at the end.
#include <cmath>
#include <cstdint>

#include "core/clock.hpp"
#include "core/extended.hpp"
#include "core/frame_buffer.hpp"
#include "core/tables.hpp"
#include "effects/backdrop.hpp"
#include "engine3d/swarm.hpp"
#include "engine3d/twist.hpp"
#include "scenes/presentation.hpp"
#include "scenes/scene_detail.hpp"
#include "scenes/scene_g.hpp"
#include "scenes/scenes.hpp"

namespace marovel::scenes {

namespace {

constexpr std::int32_t kScrollOffset = 2000;  // the text stands at scroll 0 when T = 2000
constexpr std::uint32_t kRowPeriod = 32;      // two swarm periods per 64-row pattern
constexpr std::uint32_t kRebuildPhase = 21;   // (row + 21) mod 32 = 0 at rows 11, 43, ...
constexpr std::uint32_t kBrightnessPhase = 20;
constexpr std::int32_t kBrightnessStep = 8;

}  // namespace

bool sceneGRebuildsSwarm(std::uint32_t row) { return (row + kRebuildPhase) % kRowPeriod == 0; }

std::int32_t sceneGFlareBrightness(std::uint32_t row) {
  return 255 - static_cast<std::int32_t>((row + kBrightnessPhase) % kRowPeriod) * kBrightnessStep;
}

void drawSceneG(Presentation& p, core::FrameBuffer& frame) {
  SceneGState& st = p.scenes.g;
  const auto t = static_cast<std::int32_t>(core::clockTicks(p.clock, 130));
  const core::ShadeTable& shade = core::sharedShadeTable();
  core::FrameBuffer& work = *p.workFrame;

  effects::composeBackdrop(st.backdropImages, frame, work, t - kScrollOffset);

  // Base rotation and twist per unit of distance, formed in extended precision and passed as floats.
  const core::Extended tl = t;
  const auto a = static_cast<float>(tl * 0.007L);
  const auto b = static_cast<float>(core::extmath::sin(tl * 0.002L) * 0.018L);
  engine3d::drawTwistObject(frame, work, st.twistObject, shade, a, b);

  if (sceneGRebuildsSwarm(p.musicRow)) engine3d::updateFlareSwarm(st.flareSwarm, p.random, p.archive);

  drawOverlay(p);

  engine3d::drawFlareSwarm(frame, shade, st.flareSwarm, static_cast<float>(tl * 0.8L),
                           sceneGFlareBrightness(p.musicRow));
}

namespace {

void loadBackdrops(Presentation& p) { effects::loadBackdropImages(p.archive, p.scenes.g.backdropImages); }
void loadEmblem(Presentation& p) { engine3d::initTwistObject(p.scenes.g.twistObject, p.archive); }
// The first call loads "flare128.tga" and seeds the generator with 303.
void loadFlares(Presentation& p) { engine3d::updateFlareSwarm(p.scenes.g.flareSwarm, p.random, p.archive); }

constexpr LoadPart kLoads[] = {
    {11, "back01.tga, clouds.tga, greets.tga", loadBackdrops},
    {12, "radioact.s3d, the twisted emblem", loadEmblem},
    {13, "flare128.tga and the flare swarm, seeded with 303", loadFlares},
};

}  // namespace

SceneEntry sceneEntryG() { return {drawSceneG, kLoads, nullptr, nullptr}; }

}  // namespace marovel::scenes
