// presentation.cpp: the small helpers every scene shares through the Presentation record.
#include "scenes/presentation.hpp"

namespace marovel::scenes {

std::int32_t overlayTime(Presentation& p) {
  return static_cast<std::int32_t>(core::clockTicks(p.clock, 10) - 600u);
}

SceneEntryPoints::SceneEntryPoints() : overlay(drawOverlay) {}

void drawOverlay(Presentation& p) {
  effects::drawStatusOverlay(p.statusOverlay, p.random, *p.screenFrame, overlayTime(p));
}

void drawSceneFrame(Presentation& p, SceneId s) {
  p.sceneEntries[s](p, *p.screenFrame);
  if (sceneHasOverlay(s)) p.sceneEntries.overlay(p);
}

std::uint32_t readMusicLevel(Presentation& p) { return p.music->readMusicLevel(); }

}  // namespace marovel::scenes
