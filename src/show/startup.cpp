// startup.cpp: start-up in its fixed order, the final steps and the run.
#include "show/startup.hpp"

#include "archive/directory.hpp"
#include "show/loading.hpp"
#include "show/main_loop.hpp"
#include "core/tables.hpp"
#include "core/math.hpp"

namespace marovel::show {

namespace {
// The caption of the audio failures: the message box's default.
constexpr const char* kDefaultCaption = "Error";
}  // namespace

int chooseDisplayDepth(const std::vector<std::string>& args) {
  if (args.size() != 1) return 0;
  if (args[0] == "/32") return 32;
  if (args[0] == "/24") return 24;
  if (args[0] == "/16") return 16;
  return 0;
}

void staticInitialise(scenes::Presentation& p) {
  core::installMathOperations();
  p.clipRects = core::ClipRects{};
  (void)core::sharedMulTable();
  p.levelMeter = std::make_unique<effects::LevelMeter>();
}

void allocateScreenFrame(scenes::Presentation& p) { p.screenFrame = std::make_unique<core::FrameBuffer>(); }

void mountPresentationArchive(scenes::Presentation& p) {
  archive::mountArchive(p.archive, "marovel.yip", 0);
}

int finishStartup(scenes::Presentation& p) {
  runLoadingSequence(p);
  fillSceneCTables(p);

  p.music->surveyAudioDevices();
  const core::MusicStartResult music = p.music->initMusic(kMusicFrequency, "marovel.mo3");
  if (!music.ok) {
    p.presenter->showFailure(kDefaultCaption, music.message.c_str());
    return kFailureExitCode;
  }

  core::clearPixels(p.screenFrame->pixels, core::kFramePixels);
  core::clearPixels(p.workFrame->pixels, core::kFramePixels);
  p.presenter->blit(*p.screenFrame);
  p.sleeper->sleepMilliseconds(kBlackPauseMs);

  p.music->playMusic();
  core::clockStart(p.clock);
  p.sceneDStartPending = true;
  p.sceneAFrameCount = 0;
  return 0;
}

int runPresentation(scenes::Presentation& p) {
  mountPresentationArchive(p);
  const int startup = finishStartup(p);
  if (startup != 0) return startup;
  return runMainLoop(p);
}

}  // namespace marovel::show
