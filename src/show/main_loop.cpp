// main_loop.cpp: the pass, the schedule table and the quit path.
#include "show/main_loop.hpp"

#include <algorithm>

namespace marovel::show {

namespace {

constexpr std::uint32_t kLastOrder = 31;
constexpr std::uint32_t kEndFadeFirstRow = 38;
constexpr std::uint32_t kEndFadeClearRows = 40;  // rows 38 and 39 clear the stored band
constexpr std::uint32_t kFadeRows = 8;           // crossfades run over rows 0..7
constexpr std::uint32_t kCaptureRows = 2;        // rows 0 and 1 re-capture every pass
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
void crossfadeInto(scenes::Presentation& p, scenes::SceneDraw scene, bool overlay) {
  if (p.musicRow < kCaptureRows) capture(p);
  scene(p, *p.screenFrame);
  if (overlay) p.sceneEntries.overlay(p);
  blendStored(p, crossfadeFactor(p.musicRow));
}

constexpr std::uint32_t kAnyRow = UINT32_MAX;
constexpr std::uint32_t kAnyOrder = UINT32_MAX;

// One line of the schedule: the orders and the rows of each order it holds for.
struct ScheduleEntry {
  std::uint32_t firstOrder, lastOrder;
  std::uint32_t firstRow, endRow;  // rows firstRow .. endRow - 1
  ScheduleRow row;
};

// The scene schedule, tried from the top; the first line that holds picks the pass's action.
constexpr ScheduleEntry kSchedule[] = {
    {kLastOrder + 1, kAnyOrder, 0, kAnyRow, ScheduleRow::kQuit},
    {kLastOrder, kLastOrder, kEndFadeFirstRow, kAnyRow, ScheduleRow::kEndFade},
    {28, 28, 0, kFadeRows, ScheduleRow::kFadeIntoG},
    {28, kLastOrder, 0, kAnyRow, ScheduleRow::kSceneG},
    {24, 24, 0, kFadeRows, ScheduleRow::kFadeIntoF},
    {24, 27, 0, kAnyRow, ScheduleRow::kSceneF},
    {20, 20, 0, kFadeRows, ScheduleRow::kFadeIntoE},
    {20, 23, 0, kAnyRow, ScheduleRow::kSceneE},
    {16, 16, 0, kCaptureRows, ScheduleRow::kCopyIntoD},
    {16, 19, 0, kAnyRow, ScheduleRow::kSceneD},
    {12, 12, 0, kFadeRows, ScheduleRow::kFadeIntoC},
    {12, 15, 0, kAnyRow, ScheduleRow::kSceneC},
    {8, 11, 0, kAnyRow, ScheduleRow::kSceneB},
    {0, 7, 0, kAnyRow, ScheduleRow::kSceneA},
};

}  // namespace

ScheduleRow scheduleRowFor(std::uint32_t order, std::uint32_t row) {
  for (const ScheduleEntry& entry : kSchedule) {
    if (order >= entry.firstOrder && order <= entry.lastOrder && row >= entry.firstRow && row < entry.endRow)
      return entry.row;
  }
  return ScheduleRow::kSceneA;  // not reached: the table covers every order and row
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
      e.sceneA(p, screen);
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
  while (runMainLoopPass(p) != PassOutcome::kQuit) {}
  return 0;
}

}  // namespace marovel::show
