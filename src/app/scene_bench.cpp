// scene_bench.cpp: `marovel --bench`. Starts the presentation as every run mode does, as an
// offline run (the offline pacer as presenter and sleeper, a virtual counter, a song at a fixed
// tempo), then runs each scene headless at its own orders for a number of frames under each of
// several stack offsets, and prints, per scene, the milliseconds per frame and the same as a
// multiple of one 921,600-byte band copy timed in the same run, for the worst and the best of those
// layouts. Each frame takes its per-frame values as a main-loop pass does, and the pacer moves the
// clock on from one frame to the next, 16 ms apart. Where the stack lands decides which stack slots
// share their low 12 address bits with the frame buffers and tables, so a scene whose speed hangs
// on such collisions shows it here as a spread between layouts. Scenes A and C are timed with the
// overlay the main loop adds to them, so every row is one whole scene frame. Times are the drawing
// thread's CPU time, so other processes on a shared machine do not inflate them; the layouts take
// turns in short rounds, so a busy spell on the machine lands on all of them alike. Frames are
// timed in batches of consecutive frames, and band copies likewise, each sample being a batch's
// time over its size: a page's clock may resolve only 0.1 ms, and a batch lasts many of those.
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
#include "app/frame_rate.hpp"
#include "app/offline_run.hpp"
#include "core/frame_buffer.hpp"
#include "platform/headless/tempo_music.hpp"
#include "platform/headless/virtual_clock.hpp"
#include "scenes/presentation.hpp"
#include "scenes/scenes.hpp"
#include "show/main_loop.hpp"
#include "show/startup.hpp"

namespace marovel::app {

namespace {

constexpr FrameRate kFrameRate = {125, 2};      // 62.5 frames a second: 16 ms between two frames
constexpr std::uint64_t kFramesPerOrder = 480;  // 7,680 ms an order (headless::TempoMusic)
constexpr std::uint32_t kSceneOrders = 4;       // each scene plays four orders
constexpr int kBandCopyRuns = 200;              // per round, so 2,000 in all
constexpr int kCopiesPerSample = 50;            // band copies timed together
constexpr int kFramesPerSample = 10;            // consecutive frames of a scene timed together
constexpr int kRounds = 10;

// How far below the bench's own frame each layout starts the scene calls: spread over a page in
// steps that are not powers of two, so the stack slots meet different low address bits each time.
constexpr std::size_t kStackOffsets[] = {0, 1104, 2256, 3408};
constexpr std::size_t kLayouts = std::size(kStackOffsets);

struct SceneRun {
  scenes::SceneId scene;
  std::uint32_t firstOrder;  // the scene plays orders firstOrder .. firstOrder + 3
};

using enum scenes::SceneId;
constexpr SceneRun kScenes[] = {{kA, 0}, {kB, 8}, {kC, 12}, {kD, 16}, {kE, 20}, {kF, 24}, {kG, 28}};
constexpr std::size_t kSceneCount = std::size(kScenes);
static_assert(kSceneCount == scenes::kSceneCount);

// The bench's pacer hands its frames to no one.
class DroppedFrames final : public FrameReceiver {
 public:
  void mainFrame(std::uint64_t, const core::FrameBuffer&, std::uint32_t) override {}
};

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

// Runs frames first .. first + count - 1 of one scene at its orders and appends the time per frame
// of each batch of up to kFramesPerSample frames to samples. Frame n of a scene is the song's frame
// firstOrder * 480 + n + 1, 16 ms apart from the start of the scene's first order; the song plays
// the scene's four orders over and over. Each frame takes its per-frame values as a pass does
// (timed with the scene calls: a few loads and stores), is drawn as the schedule draws the scene
// outside a crossfade, and goes to the pacer, which moves the counter to the next frame's time. The
// clock only adds up counter differences modulo 2^32, so going back to a scene's start is as good
// as a fresh run.
void runScene(scenes::Presentation& p, OfflinePacer& pacer, headless::TempoMusic& music,
              const SceneRun& scene, int first, int count, std::vector<double>& samples) {
  music.loopOrders(scene.firstOrder, kSceneOrders);
  pacer.cue(scene.firstOrder * kFramesPerOrder + static_cast<std::uint64_t>(first) + 1);
  for (int batch = first; batch < first + count; batch += kFramesPerSample) {
    const int end = std::min(batch + kFramesPerSample, first + count);
    const double start = threadMs();
    for (int n = batch; n < end; ++n) {
      music.level = (static_cast<std::uint32_t>(n) * 37u) % 256u;
      show::readPassValues(p);
      scenes::drawSceneFrame(p, scene.scene);
      pacer.blit(*p.screenFrame);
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

int runSceneBench(int frames, const std::string& letters, bool json, const BenchHooks& hooks) {
  if (frames < 1) {
    std::fprintf(stderr, "marovel: --bench-frames must be at least 1\n");
    return show::kFailureExitCode;
  }
  if (!enterDataDirectory(std::nullopt)) return show::kFailureExitCode;

  // The scenes to time, in timeline order whatever order they were named in.
  std::vector<std::size_t> chosen;
  for (std::size_t s = 0; s < kSceneCount; ++s)
    if (letters.find(scenes::sceneLetter(kScenes[s].scene)) != std::string::npos) chosen.push_back(s);

  std::unique_ptr<scenes::Presentation> p = show::newPresentation();
  headless::VirtualCounter counter;
  DroppedFrames dropped;
  OfflinePacer pacer(kFrameRate, *p, counter, dropped);
  headless::TempoMusic music(counter);
  if (const int code = show::startPresentation(*p, offlineBackends(counter, music, pacer)); code != 0)
    return code;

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
        atStackOffset(kStackOffsets[l],
                      [&] { runScene(*p, pacer, music, kScenes[s], first, count, samples[s][l]); });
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
          "%s{\"scene\": \"%c\", \"median_ms\": %.4f, \"p95_ms\": %.4f, \"fps\": %.1f, "
          "\"band_copies\": %.2f, \"best_median_ms\": %.4f, \"best_band_copies\": %.2f, "
          "\"worst_over_best\": %.3f, \"band_copy_ms\": %.5f, \"layouts\": [",
          s != chosen.front() ? ", " : "", scenes::sceneLetter(kScenes[s].scene), w.medianMs, w.p95Ms,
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
    std::printf("%-5c  %9.3f  %6.3f  %7.1f  %11.1f  %11.1f  %10.2f  |", scenes::sceneLetter(kScenes[s].scene),
                w.medianMs, w.p95Ms, w.medianMs > 0 ? 1000.0 / w.medianMs : 0.0, w.bandCopies,
                r.layout[r.best].bandCopies, r.spread());
    for (std::size_t l = 0; l < kLayouts; ++l) std::printf("  %8.1f", r.layout[l].bandCopies);
    std::printf("\n");
  }
  std::printf(
      "(median, p95, fps and band copies of each scene's slowest layout, over its batches'\n"
      " times per frame; the columns after | give the band copies under each stack offset in bytes)\n");
  return 0;
}

}  // namespace marovel::app
