// scene_bench.cpp: `marovel --bench`. Loads the data set as the presentation does (null presenter,
// scripted music, virtual counter), then runs each scene headless at its own orders for a number
// of frames and prints, per scene, the median and 95th-percentile milliseconds per frame, the
// frames per second at the median, and the median as a multiple of one 921,600-byte band copy
// timed in the same run. Scenes A and C are timed with the overlay the main loop adds to them, so
// every row is one whole scene frame. Times are the drawing thread's CPU time, so other processes
// on a shared machine do not inflate them.
#include "app/scene_bench.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/data_dir.hpp"
#include "app/headless_rig.hpp"
#include "core/clock.hpp"
#include "core/frame_buffer.hpp"
#include "core/loading.hpp"
#include "core/presentation.hpp"
#include "core/seams.hpp"
#include "core/startup.hpp"
#include "display/null_presenter.hpp"
#include "music/scripted_music.hpp"

namespace marovel::app {

namespace {


constexpr std::uint32_t kFrameStepMs = 16;  // virtual time between two frames
constexpr std::uint32_t kRowMs = 120;       // one row at speed 6 and 125 BPM
constexpr std::uint32_t kRowsPerOrder = 64;
constexpr int kBandCopyRuns = 2001;

struct SceneRun {
  const char* name;
  std::uint32_t firstOrder;  // the scene plays orders firstOrder .. firstOrder + 3
  int entry;                 // 0 = A, 1 = B, ... 6 = G
};

constexpr SceneRun kScenes[] = {{"A", 0, 0},  {"B", 8, 1},  {"C", 12, 2}, {"D", 16, 3},
                                {"E", 20, 4}, {"F", 24, 5}, {"G", 28, 6}};

struct Figures {
  double medianMs = 0;
  double p95Ms = 0;
  double fps = 0;
  double bandCopies = 0;
};

// The calling thread's CPU time in milliseconds.
double threadMs() {
  timespec ts{};
  // The browser has no CPU-time clock; there the page's monotonic clock stands in.
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// The value at fraction q of the sorted samples (nearest rank).
double percentile(std::vector<double> samples, double q) {
  std::sort(samples.begin(), samples.end());
  const auto rank = static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[std::min(rank, samples.size() - 1)];
}

// Median time of one 921,600-byte copy between two band-sized blocks.
double bandCopyMs() {
  std::vector<std::uint8_t> from(core::kBandBytes, 1), to(core::kBandBytes, 0);
  std::vector<double> samples;
  samples.reserve(kBandCopyRuns);
  volatile std::uint8_t sink = 0;
  for (int i = 0; i < kBandCopyRuns; ++i) {
    from[static_cast<std::size_t>(i) % core::kBandBytes] = static_cast<std::uint8_t>(i);
    const double start = threadMs();
    std::memcpy(to.data(), from.data(), core::kBandBytes);
    samples.push_back(threadMs() - start);
    sink = to[static_cast<std::size_t>(i) % core::kBandBytes];  // keeps the copy observable
  }
  (void)sink;
  return percentile(samples, 0.5);
}

void drawOne(core::Presentation& p, int entry) {
  const core::SceneEntryPoints& e = p.sceneEntries;
  core::FrameBuffer& screen = *p.screenFrame;
  switch (entry) {
    case 0: e.sceneA(p); e.overlay(p); break;
    case 1: e.sceneB(p, screen); break;
    case 2: e.sceneC(p, screen); e.overlay(p); break;
    case 3: e.sceneD(p, screen); break;
    case 4: e.sceneE(p, screen); break;
    case 5: e.sceneF(p, screen); break;
    default: e.sceneG(p, screen); break;
  }
}

// Runs one scene for `frames` frames at its orders, with the per-frame values the main loop
// would write, and times each scene call.
Figures runScene(core::Presentation& p, core::VirtualCounter& counter, music::ScriptedMusic& music,
                 const SceneRun& scene, int frames, double copyMs) {
  counter.value = scene.firstOrder * kRowsPerOrder * kRowMs;
  std::vector<double> samples;
  samples.reserve(static_cast<std::size_t>(frames));
  for (int n = 0; n < frames; ++n) {
    counter.value += kFrameStepMs;
    const std::uint32_t sinceStart = counter.value - scene.firstOrder * kRowsPerOrder * kRowMs;
    const std::uint32_t rowIndex = sinceStart / kRowMs;
    const std::uint32_t order = scene.firstOrder + (rowIndex / kRowsPerOrder) % 4;
    const std::uint32_t row = rowIndex % kRowsPerOrder;
    music.level = (static_cast<std::uint32_t>(n) * 37u) % 256u;
    music.position = music::makePosition(order, row);
    p.sceneTime = core::clockTicks(p.clock, 100) >> 1;
    p.musicLevel = music.readMusicLevel();
    p.musicOrder = order;
    p.musicRow = row;
    p.sceneDTime = core::clockTicks(p.clock, 50) - p.sceneDStart;
    const double start = threadMs();
    drawOne(p, scene.entry);
    samples.push_back(threadMs() - start);
  }
  Figures f;
  f.medianMs = percentile(samples, 0.5);
  f.p95Ms = percentile(samples, 0.95);
  f.fps = f.medianMs > 0 ? 1000.0 / f.medianMs : 0;
  f.bandCopies = copyMs > 0 ? f.medianMs / copyMs : 0;
  return f;
}

}  // namespace

int runSceneBench(int frames, bool json) {
  if (frames < 1) {
    std::fprintf(stderr, "marovel: --bench-frames must be at least 1\n");
    return core::kFailureExitCode;
  }
  if (!enterDataDirectory(std::nullopt)) return core::kFailureExitCode;

  HeadlessRig rig;
  rig.load();

  const double copyMs = bandCopyMs();
  std::vector<Figures> results;
  for (const SceneRun& scene : kScenes)
    results.push_back(runScene(*rig.p, rig.counter, rig.music, scene, frames, copyMs));

  if (json) {
    std::printf("[");
    for (std::size_t i = 0; i < results.size(); ++i) {
      const Figures& f = results[i];
      std::printf("%s{\"scene\": \"%s\", \"median_ms\": %.4f, \"p95_ms\": %.4f, \"fps\": %.1f, "
                  "\"band_copies\": %.2f}",
                  i ? ", " : "", kScenes[i].name, f.medianMs, f.p95Ms, f.fps, f.bandCopies);
    }
    std::printf("]\n");
  } else {
    std::printf("scene  median_ms  p95_ms      fps  band_copies   (%d frames each; one band copy "
                "= %.4f ms)\n",
                frames, copyMs);
    for (std::size_t i = 0; i < results.size(); ++i) {
      const Figures& f = results[i];
      std::printf("%-5s  %9.3f  %6.3f  %7.1f  %11.1f\n", kScenes[i].name, f.medianMs, f.p95Ms, f.fps,
                  f.bandCopies);
    }
  }
  return 0;
}

}  // namespace marovel::app
