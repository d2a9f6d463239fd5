// run.cpp: wiring the SDL2 back-ends into the presentation.
#include "app/native/run.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/data_dir.hpp"
#include "app/frame_rate.hpp"
#include "app/native/capture.hpp"
#include "app/native/capture_output.hpp"
#include "app/native/window_icon.hpp"
#include "app/utf8_path.hpp"
#include "app/scene_bench.hpp"
#include "music/silent_music.hpp"
#include "platform/sdl/live_music.hpp"
#include "platform/sdl/sdl_presenter.hpp"
#include "platform/sdl/system_timer.hpp"
#include "scenes/presentation.hpp"
#include "show/main_loop.hpp"
#include "show/startup.hpp"

namespace marovel::app {

namespace {

// Saves the frame on screen as marovel-<order>-<row>.png in dir and says so.
void saveScreenshot(const core::FrameBuffer& frame, const scenes::Presentation& p, const std::string& dir) {
  // For example order 3, row 16 and dir "shots" give shots/marovel-3-16.png; order and row are
  // read when F12 is pressed.
  const std::string path = (std::filesystem::path(dir) / ("marovel-" + std::to_string(p.musicOrder) + "-" +
                                                          std::to_string(p.musicRow) + ".png"))
                               .string();
  if (writePng(path, frame)) {
    std::fprintf(stderr, "marovel: saved %s\n", path.c_str());
  } else {
    std::fprintf(stderr, "marovel: cannot save %s: %s\n", path.c_str(), std::strerror(errno));
  }
}

// A path given relative to where the program was started, made absolute before changing into the
// data directory.
std::string fromStartDirectory(const std::string& path, const std::filesystem::path& start) {
  if (path == "/dev/null") return path;
  // operator/ keeps an absolute path as given and puts a relative one under start;
  // lexically_normal removes "." and ".." parts.
  return utf8Of((start / pathFromUtf8(path)).lexically_normal());
}

}  // namespace

int runLive(const CommandLine& line) {
  std::unique_ptr<scenes::Presentation> p = show::newPresentation();
  p->displayDepth = line.depth;

  sdl::DisplayOptions options;
  options.depth = line.depth;
  options.fullscreen = line.fullscreen;
  options.windowScale = line.windowScale;
  options.vsync = !line.noVsync;
  const WindowIcon icon = windowIcon();
  options.iconPixels = icon.pixels;
  options.iconSize = icon.size;
  // Without a window the run ends before any music is started.
  std::unique_ptr<sdl::SdlPresenter> presenter = sdl::SdlPresenter::create(options);
  if (!presenter) return show::kFailureExitCode;
  const std::string shotDir = line.screenshots.value_or(".");
  // p is declared before presenter, so it is destroyed after it and the reference stays valid for
  // every screenshot; shotDir is copied.
  presenter->onScreenshot = [&p = *p, shotDir](const core::FrameBuffer& frame) {
    saveScreenshot(frame, p, shotDir);
  };

  sdl::SystemCounter counter;
  sdl::SystemSleeper sleeper;
  std::unique_ptr<sdl::LiveMusic> live;
  std::unique_ptr<music::SilentMusic> silent;
  core::MusicSource* music = nullptr;
  // With --nosound the timeline runs on SilentMusic paced by the counter; both sources start at
  // the same order.
  if (line.noSound) {
    silent = std::make_unique<music::SilentMusic>(p->archive, counter, sleeper);
    silent->setStartOrder(line.startOrder);
    music = silent.get();
  } else {
    // The audio offset only reaches live playback; SilentMusic has none to apply.
    live = std::make_unique<sdl::LiveMusic>(p->archive, sleeper, line.audioOffsetMs);
    live->setStartOrder(line.startOrder);
    music = live.get();
  }
  const int code = show::runPresentation(*p, {&counter, &sleeper, music, presenter.get(), {}});

  // Only a song that played has order changes to report (not after a failed or stopped start-up).
  if (line.syncReport && live && live->played()) {
    const music::SyncStats& s = live->syncStats();
    // Mean is total lateness over changes: 40 changes and 90 ms give 2.25 ms, and 0 changes print
    // 0; a buffer of 23220 microseconds prints as 23.2 ms.
    std::fprintf(stderr,
                 "marovel: sync: %d order changes seen, mean %.2f ms and at most %.2f ms after "
                 "they were heard (device buffer %.1f ms)\n",
                 s.changes, s.changes > 0 ? s.totalLateMs / s.changes : 0.0, s.maxLateMs,
                 static_cast<double>(live->bufferMicros()) / 1000.0);
  }
  return code;
}

// Taken by value because screenshots is rewritten below.
int runProgram(CommandLine line) {
  std::error_code here;
  // With an error code a failing current_path gives an empty path instead of throwing, and paths
  // then stay relative.
  const std::filesystem::path start = std::filesystem::current_path(here);
  CaptureOptions capture;
  if (line.capture) {
    // The default "60" never passes the option's check, so the rate is parsed again here for the
    // value actually used.
    const std::optional<FrameRate> rate = parseFrameRate(line.fps);
    if (!rate) {
      std::fprintf(stderr, "marovel: --fps: %s, not %s\n", kFrameRateRule, line.fps.c_str());
      return 2;
    }
    // Made absolute now, because enterDataDirectory changes the working directory below.
    capture.out = fromStartDirectory(*line.capture, start);
    capture.rate = *rate;
    capture.lossless = line.lossless;
    capture.scale = line.scale;
    capture.fromOrder = line.fromOrder;
    capture.toOrder = line.toOrder;
    capture.loading = line.loading;
    if (const std::string problem = checkCaptureOptions(capture); !problem.empty()) {
      std::fprintf(stderr, "marovel: %s\n", problem.c_str());
      return 2;
    }
  }
  // F12's frames go where the program was started unless a folder was named.
  line.screenshots = fromStartDirectory(line.screenshots.value_or("."), start);

  if (!enterDataDirectory(line.dataDir)) return show::kFailureExitCode;
  // Benchmark comes first; parsing already refuses --bench together with --capture.
  if (line.bench) return runSceneBench(line.benchFrames, line.benchScenes, line.json);  // finds the data here
  if (line.capture) return runCapture(capture);
  return runLive(line);
}

}  // namespace marovel::app
