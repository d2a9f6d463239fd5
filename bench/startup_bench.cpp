// startup_bench.cpp: the loading sequence on the default data, step by step. The events are
// drained once per step, so the longest step bounds how long Escape, the close button or a
// termination signal waits during the loading bar (it should stay well under 0.3 s).
// Run from the repository or the build folder, so that build/data or data holds marovel.yip.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/headless/null_presenter.hpp"
#include "platform/headless/scripted_music.hpp"
#include "platform/headless/virtual_clock.hpp"
#include "scenes/presentation.hpp"
#include "show/loading.hpp"
#include "show/startup.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// This thread's processor time in milliseconds: on a shared machine, what a step costs apart from
// the time spent waiting for a core.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_LoadingSteps(benchmark::State& state) {
  const fs::path start = fs::current_path();
  fs::path data;
  for (const char* dir : {"data", "build/data"})
    if (fs::exists(fs::path(dir) / "marovel.yip")) data = fs::absolute(dir);
  if (data.empty()) {
    state.SkipWithError("no data/marovel.yip or build/data/marovel.yip here");
    return;
  }
  fs::current_path(data);
  double longestMs = 0;
  double longestCpuMs = 0;
  int longestStep = 0;
  double totalMs = 0;
  for (auto _ : state) {
    auto p = std::make_unique<marovel::scenes::Presentation>();
    marovel::headless::VirtualCounter counter;
    marovel::headless::VirtualSleeper sleeper(counter);
    marovel::headless::NullPresenter presenter;
    marovel::headless::ScriptedMusic music;
    marovel::show::staticInitialise(*p);
    marovel::show::allocateScreenFrame(*p);
    p->clock.counter = &counter;
    p->presenter = &presenter;
    p->sleeper = &sleeper;
    p->music = &music;
    // Each step ends with one bar frame: the time between two frames is one step.
    Clock::time_point last = Clock::now();
    double lastCpu = threadCpuMs();
    int step = 0;
    presenter.onBlit = [&](const marovel::core::FrameBuffer&) {
      const Clock::time_point now = Clock::now();
      const double cpu = threadCpuMs();
      ++step;
      longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(now - last).count());
      if (cpu - lastCpu > longestCpuMs) {
        longestCpuMs = cpu - lastCpu;
        longestStep = step;
      }
      last = now;
      lastCpu = cpu;
    };
    const Clock::time_point begin = Clock::now();
    marovel::show::mountPresentationArchive(*p);
    marovel::show::runLoadingSequence(*p);
    totalMs = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  }
  fs::current_path(start);
  state.counters["longest_step_ms"] = longestMs;
  state.counters["longest_step_cpu_ms"] = longestCpuMs;
  state.counters["longest_step"] = longestStep;
  state.counters["loading_ms"] = totalMs;
}
BENCHMARK(BM_LoadingSteps)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
