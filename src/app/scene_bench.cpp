// scene_bench.cpp: `marovel --bench`. Loads the data set as the presentation does (null presenter,
// scripted music, virtual counter), then runs each scene headless at its own orders for a number
// of frames under each of several stack offsets, and prints, per scene, the milliseconds per frame
// and the same as a multiple of one 921,600-byte band copy timed in the same run, for the worst and
// the best of those layouts. Where the stack lands decides which stack slots share their low 12
// address bits with the frame buffers and tables, so a scene whose speed hangs on such collisions
// shows it here as a spread between layouts. Scenes A and C are timed with the overlay the main
// loop adds to them, so every row is one whole scene frame. Times are the drawing thread's CPU
// time, so other processes on a shared machine do not inflate them; the layouts take turns in
// short rounds, so a busy spell on the machine lands on all of them alike. Frames are timed in
// batches of consecutive frames, and band copies likewise, each sample being a batch's time over
// its size: a page's clock may resolve only 0.1 ms, and a batch lasts many of those.
#include "app/scene_bench.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <memory>
#include <vector>

#include "app/data_dir.hpp"
#include "app/headless_rig.hpp"
#include "core/clock.hpp"
#include "core/frame_buffer.hpp"
#include "core/seams.hpp"
#include "platform/headless/null_presenter.hpp"
#include "platform/headless/scripted_music.hpp"
#include "platform/headless/virtual_clock.hpp"
#include "scenes/presentation.hpp"
#include "show/loading.hpp"
#include "show/startup.hpp"

namespace marovel::app {

namespace {

constexpr std::uint32_t kFrameStepMs = 16;  // virtual time between two frames
constexpr std::uint32_t kRowMs = 120;       // one row at speed 6 and 125 BPM
constexpr std::uint32_t kRowsPerOrder = 64;
constexpr int kBandCopyRuns = 200;    // per round, so 2,000 in all
constexpr int kCopiesPerSample = 50;  // band copies timed together
constexpr int kFramesPerSample = 10;  // consecutive frames of a scene timed together
constexpr int kRounds = 10;

// How far below the bench's own frame each layout starts the scene calls: spread over a page in
// steps that are not powers of two, so the stack slots meet different low address bits each time.
constexpr std::size_t kStackOffsets[] = {0, 1104, 2256, 3408};
constexpr std::size_t kLayouts = std::size(kStackOffsets);

struct SceneRun {
  const char* name;
  std::uint32_t firstOrder;  // the scene plays orders firstOrder .. firstOrder + 3
  int entry;                 // 0 = A, 1 = B, ... 6 = G
};

constexpr SceneRun kScenes[] = {{"A", 0, 0},  {"B", 8, 1},  {"C", 12, 2}, {"D", 16, 3},
                                {"E", 20, 4}, {"F", 24, 5}, {"G", 28, 6}};
constexpr std::size_t kSceneCount = std::size(kScenes);

struct Figures {
  double medianMs = 0;
  double p95Ms = 0;
  double bandCopies = 0;
};

// The calling thread's CPU time in milliseconds. The browser has no CPU-time clock; there the
// page's monotonic clock stands in, and MAROVEL_BENCH_CLOCK=monotonic reads that kind of clock
// here too, so that the two benches can be compared on the same kind of clock.
double threadMs() {
  static const clockid_t clock = [] {
    const char* name = std::getenv("MAROVEL_BENCH_CLOCK");
    return name && std::strcmp(name, "monotonic") == 0 ? CLOCK_MONOTONIC : CLOCK_THREAD_CPUTIME_ID;
  }();
  timespec ts{};
  if (clock_gettime(clock, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// The value at fraction q of the sorted samples (nearest rank).
double percentile(std::vector<double> samples, double q) {
  std::sort(samples.begin(), samples.end());
  const auto rank = static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[std::min(rank, samples.size() - 1)];
}

// Times kBandCopyRuns copies of 921,600 bytes between two band-sized blocks, kCopiesPerSample at
// a time, and appends each batch's time per copy to samples.
void timeBandCopies(std::vector<std::uint8_t>& from, std::vector<std::uint8_t>& to,
                    std::vector<double>& samples) {
  volatile std::uint8_t sink = 0;
  std::size_t copies = samples.size() * kCopiesPerSample;
  for (int batch = 0; batch < kBandCopyRuns / kCopiesPerSample; ++batch) {
    const double start = threadMs();
    for (int i = 0; i < kCopiesPerSample; ++i, ++copies) {
      const std::size_t at = (copies * 7919u) % core::kBandBytes;
      from[at] = static_cast<std::uint8_t>(i);
      std::memcpy(to.data(), from.data(), core::kBandBytes);
      sink = to[at];  // keeps each copy observable
    }
    samples.push_back((threadMs() - start) / kCopiesPerSample);
  }
  (void)sink;
}

void drawOne(scenes::Presentation& p, int entry) {
  const scenes::SceneEntryPoints& e = p.sceneEntries;
  core::FrameBuffer& screen = *p.screenFrame;
  switch (entry) {
    case 0:
      e.sceneA(p, screen);
      e.overlay(p);
      break;
    case 1:
      e.sceneB(p, screen);
      break;
    case 2:
      e.sceneC(p, screen);
      e.overlay(p);
      break;
    case 3:
      e.sceneD(p, screen);
      break;
    case 4:
      e.sceneE(p, screen);
      break;
    case 5:
      e.sceneF(p, screen);
      break;
    default:
      e.sceneG(p, screen);
      break;
  }
}

// Runs frames first .. first + count - 1 of one scene at its orders, with the per-frame values the
// main loop would write, and appends the time per frame of each batch of up to kFramesPerSample
// frames to samples (the per-frame settings are a few stores, timed with the scene calls). The
// clock only adds up counter differences modulo 2^32, so going back to a scene's start is as good
// as a fresh run.
void runScene(scenes::Presentation& p, headless::VirtualCounter& counter, headless::ScriptedMusic& music,
              const SceneRun& scene, int first, int count, std::vector<double>& samples) {
  const std::uint32_t sceneStart = scene.firstOrder * kRowsPerOrder * kRowMs;
  for (int batch = first; batch < first + count; batch += kFramesPerSample) {
    const int end = std::min(batch + kFramesPerSample, first + count);
    const double start = threadMs();
    for (int n = batch; n < end; ++n) {
      counter.value = sceneStart + static_cast<std::uint32_t>(n + 1) * kFrameStepMs;
      const std::uint32_t rowIndex = (counter.value - sceneStart) / kRowMs;
      const std::uint32_t order = scene.firstOrder + (rowIndex / kRowsPerOrder) % 4;
      const std::uint32_t row = rowIndex % kRowsPerOrder;
      music.level = (static_cast<std::uint32_t>(n) * 37u) % 256u;
      music.position = headless::makePosition(order, row);
      p.sceneTime = core::clockTicks(p.clock, 100) >> 1;
      p.musicLevel = music.readMusicLevel();
      p.musicOrder = order;
      p.musicRow = row;
      p.sceneDTime = core::clockTicks(p.clock, 50) - p.sceneDStart;
      drawOne(p, scene.entry);
    }
    samples.push_back((threadMs() - start) / (end - batch));
  }
}

// Calls run() with the stack moved down by `bytes`: everything run() calls lives below the pad.
template <typename Run>
[[gnu::noinline]] void atStackOffset(std::size_t bytes, Run&& run) {
  void* pad = __builtin_alloca(bytes + 16);
  asm volatile("" : : "r"(pad) : "memory");  // the pad stays, however little it is used
  run();
}

Figures figuresOf(const std::vector<double>& samples, double copyMs) {
  Figures f;
  f.medianMs = percentile(samples, 0.5);
  f.p95Ms = percentile(samples, 0.95);
  f.bandCopies = copyMs > 0 ? f.medianMs / copyMs : 0;
  return f;
}

// The layouts of one scene: the figures of each, and which is slowest and fastest.
struct SceneFigures {
  Figures layout[kLayouts];
  std::size_t worst = 0;
  std::size_t best = 0;
  double spread() const {
    return layout[best].medianMs > 0 ? layout[worst].medianMs / layout[best].medianMs : 0;
  }
};

}  // namespace

int runSceneBench(int frames, const std::string& scenes, bool json, const BenchHooks& hooks) {
  if (frames < 1) {
    std::fprintf(stderr, "marovel: --bench-frames must be at least 1\n");
    return show::kFailureExitCode;
  }
  if (!enterDataDirectory(std::nullopt)) return show::kFailureExitCode;

  // The scenes to time, in timeline order whatever order they were named in.
  std::vector<std::size_t> chosen;
  for (std::size_t s = 0; s < kSceneCount; ++s)
    if (scenes.find(kScenes[s].name[0]) != std::string::npos) chosen.push_back(s);

  HeadlessRig rig;
  rig.load();

  // Every sample is kept until the end (sized up front, so nothing is allocated while timing).
  std::vector<std::uint8_t> from(core::kBandBytes, 1), to(core::kBandBytes, 0);
  std::vector<double> copySamples;
  copySamples.reserve(static_cast<std::size_t>(kBandCopyRuns) * kRounds);
  std::vector<double> samples[kSceneCount][kLayouts];
  for (auto& scene : samples)
    for (auto& layout : scene) layout.reserve(static_cast<std::size_t>(frames));

  // Round r runs frames [r * frames / kRounds, (r + 1) * frames / kRounds) of every scene under
  // every layout in turn.
  for (int r = 0; r < kRounds; ++r) {
    timeBandCopies(from, to, copySamples);
    const int first = r * frames / kRounds;
    const int count = (r + 1) * frames / kRounds - first;
    if (hooks.started) hooks.started();
    for (std::size_t s : chosen) {
      for (std::size_t l = 0; l < kLayouts; ++l) {
        atStackOffset(kStackOffsets[l], [&] {
          runScene(*rig.p, rig.counter, rig.music, kScenes[s], first, count, samples[s][l]);
        });
      }
    }
    if (hooks.finished) hooks.finished();
  }

  const double copyMs = percentile(copySamples, 0.5);
  SceneFigures results[kSceneCount];
  for (std::size_t s : chosen) {
    SceneFigures& r = results[s];
    for (std::size_t l = 0; l < kLayouts; ++l) {
      r.layout[l] = figuresOf(samples[s][l], copyMs);
      if (r.layout[l].medianMs > r.layout[r.worst].medianMs) r.worst = l;
      if (r.layout[l].medianMs < r.layout[r.best].medianMs) r.best = l;
    }
  }

  // The leading figures are those of each scene's slowest layout.
  if (json) {
    std::printf("[");
    for (std::size_t s : chosen) {
      const SceneFigures& r = results[s];
      const Figures& w = r.layout[r.worst];
      std::printf(
          "%s{\"scene\": \"%s\", \"median_ms\": %.4f, \"p95_ms\": %.4f, \"fps\": %.1f, "
          "\"band_copies\": %.2f, \"best_median_ms\": %.4f, \"best_band_copies\": %.2f, "
          "\"worst_over_best\": %.3f, \"band_copy_ms\": %.5f, \"layouts\": [",
          s != chosen.front() ? ", " : "", kScenes[s].name, w.medianMs, w.p95Ms,
          w.medianMs > 0 ? 1000.0 / w.medianMs : 0.0, w.bandCopies, r.layout[r.best].medianMs,
          r.layout[r.best].bandCopies, r.spread(), copyMs);
      for (std::size_t l = 0; l < kLayouts; ++l) {
        std::printf("%s{\"stack_offset\": %zu, \"median_ms\": %.4f, \"band_copies\": %.2f}", l ? ", " : "",
                    kStackOffsets[l], r.layout[l].medianMs, r.layout[l].bandCopies);
      }
      std::printf("]}");
    }
    std::printf("]\n");
    return 0;
  }
  std::printf(
      "%d frames per scene and layout, %zu stack offsets, timed %d frames at a time; "
      "one band copy = %.4f ms\n",
      frames, kLayouts, kFramesPerSample, copyMs);
  std::printf("scene  median_ms  p95_ms      fps  band_copies  best_copies  worst/best  |");
  for (std::size_t offset : kStackOffsets) std::printf("  at %-5zu", offset);
  std::printf("\n");
  for (std::size_t s : chosen) {
    const SceneFigures& r = results[s];
    const Figures& w = r.layout[r.worst];
    std::printf("%-5s  %9.3f  %6.3f  %7.1f  %11.1f  %11.1f  %10.2f  |", kScenes[s].name, w.medianMs, w.p95Ms,
                w.medianMs > 0 ? 1000.0 / w.medianMs : 0.0, w.bandCopies, r.layout[r.best].bandCopies,
                r.spread());
    for (std::size_t l = 0; l < kLayouts; ++l) std::printf("  %8.1f", r.layout[l].bandCopies);
    std::printf("\n");
  }
  std::printf(
      "(median, p95, fps and band copies of each scene's slowest layout, over its batches'\n"
      " times per frame; the columns after | give the band copies under each stack offset in bytes)\n");
  return 0;
}

}  // namespace marovel::app
