// startup.cpp: start-up in its fixed order, the final steps and the run.
#include "core/startup.hpp"

#include "archive/directory.hpp"
#include "core/loading.hpp"
#include "core/main_loop.hpp"
#include "core/tables.hpp"
#include "engine3d/math.hpp"

namespace marovel::core {

namespace {
// The caption of the audio failures: the message box's default.
constexpr const char* kDefaultCaption = "Error";
}  // namespace

// Returns a depth only when there is exactly one argument and it matches exactly; any other count
// or text gives 0. For example {"/24"} gives 24, while {"/24", "/16"} or {"/32x"} gives 0.
int chooseDisplayDepth(const std::vector<std::string>& args) {
  if (args.size() != 1) return 0;
  if (args[0] == "/32") return 32;
  if (args[0] == "/24") return 24;
  if (args[0] == "/16") return 16;
  return 0;
}

void staticInitialise(Presentation& p) {
  engine3d::installMathOperations();
  p.clipRects = engine3d::ClipRects{};
  (void)sharedMulTable();
  p.levelMeter = std::make_unique<effects::LevelMeter>();
}

void allocateScreenFrame(Presentation& p) { p.screenFrame = std::make_unique<FrameBuffer>(); }

void mountPresentationArchive(Presentation& p) {
  archive::mountArchive(p.archive, "marovel.yip", 0);
}

// On a music failure it shows the message under the caption "Error" and returns kFailureExitCode
// before any frame is shown. On success the two cleared frames and the black pause come before
// playback.
int finishStartup(Presentation& p) {
  runLoadingSequence(p);
  fillSceneCTables(p);

  p.music->surveyAudioDevices();
  const MusicStartResult music = p.music->initMusic(kMusicFrequency, "marovel.mo3");
  if (!music.ok) {
    p.presenter->showFailure(kDefaultCaption, music.message.c_str());
    return kFailureExitCode;
  }

  clearPixels(p.screenFrame->pixels, kFramePixels);
  clearPixels(p.workFrame->pixels, kFramePixels);
  p.presenter->blit(*p.screenFrame);
  p.sleeper->sleepMilliseconds(kBlackPauseMs);

  p.music->playMusic();
  // The clock starts right after playMusic, so the demo's time counts from the moment playback
  // begins.
  clockStart(p.clock);
  p.sceneDStartPending = true;
  p.sceneAFrameCount = 0;
  return 0;
}

int runPresentation(Presentation& p) {
  mountPresentationArchive(p);
  const int startup = finishStartup(p);
  // A nonzero start-up code is returned as it is, without entering the main loop.
  if (startup != 0) return startup;
  return runMainLoop(p);
}

}  // namespace marovel::core
