// main_loop.cpp: the pass, the schedule table and the quit path.
#include "show/main_loop.hpp"

#include <algorithm>

#include "draw/blend.hpp"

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
  draw::blendViewport(p.fadeFrame->bandBytes(), *p.screenFrame, factor);
}

// A crossfade row: capture on rows 0 and 1, draw the new scene, blend the stored image over it.
void crossfadeInto(scenes::Presentation& p, scenes::SceneId scene) {
  if (p.musicRow < kCaptureRows) capture(p);
  scenes::drawSceneFrame(p, scene);
  blendStored(p, crossfadeFactor(p.musicRow));
}

constexpr std::uint32_t kAnyRow = UINT32_MAX;
constexpr std::uint32_t kAnyOrder = UINT32_MAX;

// What a schedule row does with its scene.
enum class Step {
  kQuit,       // nothing: the quit path runs
  kEndFade,    // the scene, then the fade to black over it (rows 38 and 39 clear the stored band)
  kCrossfade,  // the scene with the previous scene's last image blended over it
  kCopyFirst,  // the presented band into workFrame, then the scene
  kDraw,       // the scene alone
};

// One line of the schedule: the orders and the rows of each order it holds for, and its action.
struct ScheduleEntry {
  std::uint32_t firstOrder, lastOrder;
  std::uint32_t firstRow, endRow;  // rows firstRow .. endRow - 1
  ScheduleRow row;
  Step step;
  scenes::SceneId scene;
};

using enum scenes::SceneId;

// The scene schedule, tried from the top; the first line that holds picks the pass's action.
constexpr ScheduleEntry kSchedule[] = {
    {kLastOrder + 1, kAnyOrder, 0, kAnyRow, ScheduleRow::kQuit, Step::kQuit, kG},
    {kLastOrder, kLastOrder, kEndFadeFirstRow, kAnyRow, ScheduleRow::kEndFade, Step::kEndFade, kG},
    {28, 28, 0, kFadeRows, ScheduleRow::kFadeIntoG, Step::kCrossfade, kG},
    {28, kLastOrder, 0, kAnyRow, ScheduleRow::kSceneG, Step::kDraw, kG},
    {24, 24, 0, kFadeRows, ScheduleRow::kFadeIntoF, Step::kCrossfade, kF},
    {24, 27, 0, kAnyRow, ScheduleRow::kSceneF, Step::kDraw, kF},
    {20, 20, 0, kFadeRows, ScheduleRow::kFadeIntoE, Step::kCrossfade, kE},
    {20, 23, 0, kAnyRow, ScheduleRow::kSceneE, Step::kDraw, kE},
    // Scene D starts from scene C's last image, not from a crossfade.
    {16, 16, 0, kCaptureRows, ScheduleRow::kCopyIntoD, Step::kCopyFirst, kD},
    {16, 19, 0, kAnyRow, ScheduleRow::kSceneD, Step::kDraw, kD},
    {12, 12, 0, kFadeRows, ScheduleRow::kFadeIntoC, Step::kCrossfade, kC},
    {12, 15, 0, kAnyRow, ScheduleRow::kSceneC, Step::kDraw, kC},
    {8, 11, 0, kAnyRow, ScheduleRow::kSceneB, Step::kDraw, kB},
    {0, 7, 0, kAnyRow, ScheduleRow::kSceneA, Step::kDraw, kA},
};

// The schedule line of a row (each row has one).
const ScheduleEntry& entryOf(ScheduleRow row) {
  for (const ScheduleEntry& entry : kSchedule)
    if (entry.row == row) return entry;
  return kSchedule[0];  // not reached: every row has its line
}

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
  const ScheduleEntry& entry = entryOf(row);
  core::FrameBuffer& screen = *p.screenFrame;
  switch (entry.step) {
    case Step::kQuit:
      break;
    case Step::kEndFade:
      if (p.musicRow < kEndFadeClearRows) core::clearPixels(p.fadeFrame->band(), core::kBandPixels);
      scenes::drawSceneFrame(p, entry.scene);
      blendStored(p, endFadeFactor(p.musicRow));
      break;
    case Step::kCrossfade:
      crossfadeInto(p, entry.scene);
      break;
    case Step::kCopyFirst:
      core::copyPixels(screen.band(), p.workFrame->band(), core::kBandPixels);
      scenes::drawSceneFrame(p, entry.scene);
      break;
    case Step::kDraw:
      scenes::drawSceneFrame(p, entry.scene);
      break;
  }
}

void readPassValues(scenes::Presentation& p) {
  p.sceneTime = core::clockTicks(p.clock, 100) >> 1;
  p.musicLevel = p.music->readMusicLevel();
  const std::uint32_t position = p.music->readMusicPosition();
  p.musicOrder = position & 0xFFFFu;
  p.musicRow = position >> 16;
  p.sceneDTime = core::clockTicks(p.clock, 50) - p.scenes.d.sceneDStart;
}

PassOutcome runMainLoopPass(scenes::Presentation& p) {
  // The quit message may already have been taken while the start-up drained the events.
  if (p.quitTaken || p.presenter->pumpMessages(p.escapePressed)) {
    runQuitPath(p);
    return PassOutcome::kQuit;
  }
  readPassValues(p);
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
