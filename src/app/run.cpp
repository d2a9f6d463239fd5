// run.cpp: wiring the SDL2 back-ends into the presentation.
#include "app/run.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/data_dir.hpp"
#include "app/scene_bench.hpp"
#include "core/presentation.hpp"
#include "core/startup.hpp"
#include "display/sdl_presenter.hpp"
#include "display/system_timer.hpp"
#include "music/live_music.hpp"
#include "music/silent_music.hpp"

namespace marovel::app {

// Builds the presentation around real SDL2 back-ends and runs it. If the window cannot be made, it
// returns the failure code before any clock or music exists.
int runLive(const CommandLine& line) {
  auto p = std::make_unique<core::Presentation>();
  core::staticInitialise(*p);
  core::allocateScreenFrame(*p);
  p->displayDepth = line.depth;

  display::DisplayOptions options;
  options.depth = line.depth;
  options.fullscreen = line.fullscreen;
  options.windowScale = line.windowScale;
  options.vsync = !line.noVsync;
  std::unique_ptr<display::SdlPresenter> presenter = display::SdlPresenter::create(options);
  if (!presenter) return core::kFailureExitCode;

  // The presentation only holds pointers to these locals and to the music below, so each must stay
  // alive until runPresentation returns.
  display::SystemCounter counter;
  display::SystemSleeper sleeper;
  p->clock.counter = &counter;
  p->presenter = presenter.get();
  p->sleeper = &sleeper;

  // Only one of the two is made. Under noSound `live` stays null, so no sync report is printed.
  std::unique_ptr<music::LiveMusic> live;
  std::unique_ptr<music::SilentMusic> silent;
  if (line.noSound) {
    silent = std::make_unique<music::SilentMusic>(p->archive, counter, sleeper);
    p->music = silent.get();
  } else {
    live = std::make_unique<music::LiveMusic>(p->archive, sleeper, line.audioOffsetMs);
    p->music = live.get();
  }

  const int code = core::runPresentation(*p);

  if (line.syncReport && live) {
    const music::SyncStats& s = live->syncStats();
    // The mean is totalLateMs over changes. For example, 4 changes totalling 10 ms print 2.50 ms.
    // With no changes it prints 0 instead of dividing by zero.
    std::fprintf(stderr,
                 "marovel: sync: %d order changes seen, mean %.2f ms and at most %.2f ms after "
                 "they were heard (device buffer %.1f ms)\n",
                 s.changes, s.changes > 0 ? s.totalLateMs / s.changes : 0.0, s.maxLateMs,
                 static_cast<double>(live->bufferMicros()) / 1000.0);
  }
  return code;
}

int runProgram(const CommandLine& line) {
  // The bench returns here, before any data directory is searched for or entered.
  if (line.bench) return runSceneBench(line.benchFrames, line.json);

  const DataDirChoice choice = findDataDirectory(line.dataDir, defaultDataCandidates());
  if (!choice.dir) {
    std::fprintf(stderr, "%s\n", describeMissingData(choice).c_str());
    return core::kFailureExitCode;
  }
  // The non-throwing form reports failure through ec. On success the working directory is the data
  // folder, so relative paths opened by the live run resolve inside it.
  std::error_code ec;
  std::filesystem::current_path(*choice.dir, ec);
  if (ec) {
    std::fprintf(stderr, "marovel: cannot change into %s: %s\n", choice.dir->c_str(),
                 ec.message().c_str());
    return core::kFailureExitCode;
  }
  return runLive(line);
}

}  // namespace marovel::app
