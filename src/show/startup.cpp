// startup.cpp: start-up in its fixed order, the final steps and the run.
#include "show/startup.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "archive/directory.hpp"
#include "archive/error_codes.hpp"
#include "core/math.hpp"
#include "core/tables.hpp"
#include "show/loading.hpp"
#include "show/main_loop.hpp"

namespace marovel::show {

namespace {
// The caption of the audio failures: the message box's default.
constexpr const char* kDefaultCaption = "Error";

// The black pause sleeps in slices with an event drain after each, so a request to stop is taken
// well within 0.3 s. Returns false when the viewer asked to stop.
bool pauseOnBlack(scenes::Presentation& p) {
  for (std::uint32_t slept = 0; slept < kBlackPauseMs; slept += kPauseSliceMs) {
    p.sleeper->sleepMilliseconds(std::min(kPauseSliceMs, kBlackPauseMs - slept));
    if (drainStartupEvents(p)) return false;
  }
  return true;
}

// A data archive that is there but cannot be opened, or whose walk stopped early, is named before
// anything else: the warnings about missing assets that follow come from it. A missing archive
// says nothing; the assets are then plain files.
void reportDataArchive(const archive::ArchiveSystem& files, const archive::Archive* mounted,
                       const char* name) {
  const std::int32_t code = files.archiveError;
  if (code == archive::kErrorNone || (mounted == nullptr && code == archive::kErrorFileNotFound)) return;
  std::error_code ec;
  const std::string path = (std::filesystem::current_path(ec) / name).string();
  if (mounted == nullptr) {
    std::fprintf(stderr, "marovel: cannot open the data archive %s (%d: %s)\n", path.c_str(), code,
                 archive::describeArchiveError(code));
  } else {
    std::fprintf(stderr, "marovel: the data archive %s is broken after %zu members (%d: %s)\n", path.c_str(),
                 mounted->entries.size(), code, archive::describeArchiveError(code));
  }
}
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
}

void allocateScreenFrame(scenes::Presentation& p) { p.screenFrame = std::make_unique<core::FrameBuffer>(); }

void mountPresentationArchive(scenes::Presentation& p) {
  const archive::Archive* mounted = archive::mountArchive(p.archive, "marovel.yip", 0);
  reportDataArchive(p.archive, mounted, "marovel.yip");
}

int finishStartup(scenes::Presentation& p) {
  // A request to stop during loading or the pause skips the rest; the first main-loop pass then
  // runs the quit path (or, after Escape alone, waits for the quit message without drawing).
  if (!runLoadingSequence(p)) return 0;
  setUpScenes(p);

  // The survey runs for its side effects on the back-end (each device tried and freed in turn);
  // nothing reads its count or table afterwards.
  (void)p.music->surveyAudioDevices();
  const core::MusicStartResult music = p.music->initMusic(kMusicFrequency, "marovel.mo3");
  if (!music.ok) {
    p.presenter->showFailure(kDefaultCaption, music.message.c_str());
    return kFailureExitCode;
  }

  core::clearPixels(p.screenFrame->pixels, core::kFramePixels);
  core::clearPixels(p.workFrame->pixels, core::kFramePixels);
  p.presenter->blit(*p.screenFrame);
  if (!pauseOnBlack(p)) return 0;

  p.music->playMusic();
  core::clockStart(p.clock);
  for (const scenes::SceneEntry& entry : p.sceneEntries.entries)
    if (entry.start != nullptr) entry.start(p);
  return 0;
}

std::unique_ptr<scenes::Presentation> newPresentation() {
  auto p = std::make_unique<scenes::Presentation>();
  staticInitialise(*p);
  allocateScreenFrame(*p);
  return p;
}

int startPresentation(scenes::Presentation& p, const Backends& backends) {
  p.clock.counter = backends.counter;
  p.sleeper = backends.sleeper;
  p.music = backends.music;
  p.presenter = backends.presenter;
  mountPresentationArchive(p);
  const int startup = finishStartup(p);
  if (startup != 0) return startup;
  // Started part-way, the clock reads what it would at that moment of a whole run.
  p.clock.accumulated = p.music->startMs();
  return 0;
}

int runPresentation(scenes::Presentation& p, const Backends& backends) {
  if (const int startup = startPresentation(p, backends); startup != 0) return startup;
  if (backends.playing) backends.playing();
  return runMainLoop(p);
}

int runPresentation(scenes::Presentation& p) {
  return runPresentation(p, {p.clock.counter, p.sleeper, p.music, p.presenter, {}});
}

}  // namespace marovel::show
