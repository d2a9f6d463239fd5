// main_loop.cpp: the pass, the schedule table and the quit path.
#include "show/main_loop.hpp"

#include <algorithm>

namespace marovel::show {

namespace {

constexpr std::uint32_t kLastOrder = 31;
constexpr std::uint32_t kEndFadeFirstRow = 38;
constexpr std::uint32_t kEndFadeClearRows = 40;  // rows 38 and 39 clear the stored band
constexpr std::uint32_t kFadeRows = 8;            // crossfades run over rows 0..7
constexpr std::uint32_t kCaptureRows = 2;         // rows 0 and 1 re-capture every pass
constexpr std::uint32_t kMaxFactor = 255;

// Copies screenFrame's viewport band into fadeFrame's: the image presented at the end of the
// previous pass becomes the crossfade's stored image.
void capture(scenes::Presentation& p) {
  core::copyPixels(p.screenFrame->band(), p.fadeFrame->band(), core::kBandPixels);
}

void blendStored(scenes::Presentation& p, std::uint32_t factor) {
  core::blendViewport(p.fadeFrame->bandBytes(), *p.screenFrame, factor);
}

// A crossfade row: capture on rows 0 and 1, draw the new scene, blend the stored image over it.
void crossfadeInto(scenes::Presentation& p, void (*scene)(scenes::Presentation&, core::FrameBuffer&), bool overlay) {
  if (p.musicRow < kCaptureRows) capture(p);
  scene(p, *p.screenFrame);
  if (overlay) p.sceneEntries.overlay(p);
  blendStored(p, crossfadeFactor(p.musicRow));
}

}  // namespace

ScheduleRow scheduleRowFor(std::uint32_t order, std::uint32_t row) {
  if (order > kLastOrder) return ScheduleRow::kQuit;
  if (order == kLastOrder && row >= kEndFadeFirstRow) return ScheduleRow::kEndFade;
  if (order == 28 && row < kFadeRows) return ScheduleRow::kFadeIntoG;
  if (order >= 28) return ScheduleRow::kSceneG;
  if (order == 24 && row < kFadeRows) return ScheduleRow::kFadeIntoF;
  if (order >= 24) return ScheduleRow::kSceneF;
  if (order == 20 && row < kFadeRows) return ScheduleRow::kFadeIntoE;
  if (order >= 20) return ScheduleRow::kSceneE;
  if (order == 16 && row < kCaptureRows) return ScheduleRow::kCopyIntoD;
  if (order >= 16) return ScheduleRow::kSceneD;
  if (order == 12 && row < kFadeRows) return ScheduleRow::kFadeIntoC;
  if (order >= 12) return ScheduleRow::kSceneC;
  if (order >= 8) return ScheduleRow::kSceneB;
  return ScheduleRow::kSceneA;
}

std::uint32_t crossfadeFactor(std::uint32_t row) { return kMaxFactor - 32u * row; }

std::uint32_t endFadeFactor(std::uint32_t row) {
  // A pattern longer than 64 rows would push the factor past 255; it holds at 255 instead.
  return std::min<std::uint32_t>((row - kEndFadeFirstRow) * 10u, kMaxFactor);
}

void runScheduleRow(scenes::Presentation& p, ScheduleRow row) {
  const scenes::SceneEntryPoints& e = p.sceneEntries;
  core::FrameBuffer& screen = *p.screenFrame;
  switch (row) {
    case ScheduleRow::kQuit:
      break;
    case ScheduleRow::kEndFade:
      if (p.musicRow < kEndFadeClearRows) core::clearPixels(p.fadeFrame->band(), core::kBandPixels);
      e.sceneG(p, screen);
      blendStored(p, endFadeFactor(p.musicRow));
      break;
    case ScheduleRow::kFadeIntoG:
      crossfadeInto(p, e.sceneG, false);
      break;
    case ScheduleRow::kSceneG:
      e.sceneG(p, screen);
      break;
    case ScheduleRow::kFadeIntoF:
      crossfadeInto(p, e.sceneF, false);
      break;
    case ScheduleRow::kSceneF:
      e.sceneF(p, screen);
      break;
    case ScheduleRow::kFadeIntoE:
      crossfadeInto(p, e.sceneE, false);
      break;
    case ScheduleRow::kSceneE:
      e.sceneE(p, screen);
      break;
    case ScheduleRow::kCopyIntoD:
      // Scene D starts from scene C's last image, not from a crossfade.
      core::copyPixels(screen.band(), p.workFrame->band(), core::kBandPixels);
      e.sceneD(p, screen);
      break;
    case ScheduleRow::kSceneD:
      e.sceneD(p, screen);
      break;
    case ScheduleRow::kFadeIntoC:
      crossfadeInto(p, e.sceneC, true);
      break;
    case ScheduleRow::kSceneC:
      e.sceneC(p, screen);
      e.overlay(p);
      break;
    case ScheduleRow::kSceneB:
      e.sceneB(p, screen);
      break;
    case ScheduleRow::kSceneA:
      e.sceneA(p);
      e.overlay(p);
      break;
  }
}

PassOutcome runMainLoopPass(scenes::Presentation& p) {
  // The quit message may already have been taken while the start-up drained the events.
  if (p.quitTaken || p.presenter->pumpMessages(p.escapePressed)) {
    runQuitPath(p);
    return PassOutcome::kQuit;
  }
  p.sceneTime = core::clockTicks(p.clock, 100) >> 1;
  p.musicLevel = p.music->readMusicLevel();
  const std::uint32_t position = p.music->readMusicPosition();
  p.musicOrder = position & 0xFFFFu;
  p.musicRow = position >> 16;
  p.sceneDTime = core::clockTicks(p.clock, 50) - p.sceneDStart;
  if (p.escapePressed) return PassOutcome::kSkipped;

  const ScheduleRow row = scheduleRowFor(p.musicOrder, p.musicRow);
  if (row == ScheduleRow::kQuit) {
    runQuitPath(p);
    return PassOutcome::kQuit;
  }
  runScheduleRow(p, row);
  p.presenter->blit(*p.screenFrame);
  return PassOutcome::kPresented;
}

int runQuitPath(scenes::Presentation& p) {
  p.music->stopMusic();
  p.presenter->done();
  return 0;
}

int runMainLoop(scenes::Presentation& p) {
  while (runMainLoopPass(p) != PassOutcome::kQuit) {
  }
  return 0;
}

}  // namespace marovel::show
