// The main loop allocates nothing: the whole presentation runs through the real start-up, scenes
// and data, on a virtual counter and the offline song, while every call of the C allocator (which
// operator new goes through as well) is counted from the first main-loop pass on. The
// allocations of any pass are reported with the music position and a backtrace of the first few.
#include <execinfo.h>
#include <malloc.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/clock.hpp"
#include "core/seams.hpp"
#include "music/offline_music.hpp"
#include "platform/headless/virtual_clock.hpp"
#include "scenes/presentation.hpp"
#include "show/main_loop.hpp"
#include "show/startup.hpp"
#include "test_paths.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MAROVEL_ALLOC_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MAROVEL_ALLOC_SANITIZED 1
#endif

namespace {

constexpr int kTraceDepth = 24;
constexpr int kTracesKept = 4;

std::atomic<bool> gCounting{false};
std::atomic<std::uint64_t> gAllocations{0};
std::uint32_t gPosition = 0;  // the music position of the pass being run
struct Trace {
  std::uint32_t position;
  int depth;
  void* frames[kTraceDepth];
};
Trace gTraces[kTracesKept];
std::atomic<int> gTraceCount{0};
thread_local bool gInHook = false;

void noteAllocation() {
  if (!gCounting.load(std::memory_order_relaxed) || gInHook) return;
  gInHook = true;
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  const int slot = gTraceCount.load(std::memory_order_relaxed);
  if (slot < kTracesKept) {
    gTraces[slot].position = gPosition;
    gTraces[slot].depth = ::backtrace(gTraces[slot].frames, kTraceDepth);
    gTraceCount.store(slot + 1, std::memory_order_relaxed);
  }
  gInHook = false;
}

}  // namespace

#ifndef MAROVEL_ALLOC_SANITIZED
// The C allocator's entry points, counted and passed on to glibc's own.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t size) {
  noteAllocation();
  return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
  noteAllocation();
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
  noteAllocation();
  return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
  noteAllocation();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  noteAllocation();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  noteAllocation();
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
}
#endif

namespace marovel {
namespace {

namespace fs = std::filesystem;

// Presents nowhere and moves the counter one frame (100 ms) on after every main-loop frame.
class StepPresenter final : public core::Presenter {
 public:
  explicit StepPresenter(headless::VirtualCounter& counter) : counter_(counter) {}
  void blit(const core::FrameBuffer&) override {
    ++blits;
    counter_.value += 100;
  }
  bool pumpMessages(bool&) override { return false; }
  void done() override {}
  void showFailure(const char*, const char*) override {}
  std::uint64_t blits = 0;

 private:
  headless::VirtualCounter& counter_;
};

TEST(MainLoopAllocations, NoPassAllocatesAfterStartUp) {
#ifdef MAROVEL_ALLOC_SANITIZED
  GTEST_SKIP() << "the sanitizers own the allocator";
#endif
  const fs::path home = fs::current_path();
  const fs::path data = MAROVEL_BINARY_DIR "/data";
  if (!fs::exists(data / "marovel.yip")) GTEST_SKIP() << "no forged data set";
  fs::current_path(data);
  {
    void* warm[4];
    ::backtrace(warm, 4);  // loads the unwinder now, not inside the counting hook
  }
  // The hook sees allocations made inside the C library too.
  gCounting = true;
  char* copy = ::strdup("counted");
  gCounting = false;
  std::free(copy);
  ASSERT_EQ(gAllocations.exchange(0), 1u);
  gTraceCount = 0;

  auto p = std::make_unique<scenes::Presentation>();
  show::staticInitialise(*p);
  show::allocateScreenFrame(*p);
  headless::VirtualCounter counter;
  headless::VirtualSleeper sleeper(counter);
  StepPresenter presenter(counter);
  music::OfflineMusic music(p->archive, counter, sleeper, {}, false);
  p->clock.counter = &counter;
  p->presenter = &presenter;
  p->sleeper = &sleeper;
  p->music = &music;
  show::mountPresentationArchive(*p);
  ASSERT_EQ(show::finishStartup(*p), 0);

  std::uint64_t passes = 0;
  std::uint64_t quitPathAllocations = 0;
  gAllocations = 0;
  gCounting = true;
  for (;;) {
    gPosition = p->musicOrder | (p->musicRow << 16);
    const std::uint64_t before = gAllocations.load();
    const show::PassOutcome outcome = show::runMainLoopPass(*p);
    if (outcome == show::PassOutcome::kQuit) {
      quitPathAllocations = gAllocations.load() - before;
      break;
    }
    ++passes;
  }
  gCounting = false;
  fs::current_path(home);

  EXPECT_GT(passes, 2000u);  // the whole song at 10 frames a second
  EXPECT_EQ(p->musicOrder, 32u);
  const std::uint64_t inPasses = gAllocations.load() - quitPathAllocations;
  EXPECT_EQ(inPasses, 0u) << "allocations in " << passes << " passes";
  if (inPasses != 0) {
    for (int i = 0; i < gTraceCount.load(); ++i) {
      std::fprintf(stderr, "allocation in the pass after order %u row %u:\n", gTraces[i].position & 0xFFFFu,
                   gTraces[i].position >> 16);
      ::backtrace_symbols_fd(gTraces[i].frames, gTraces[i].depth, 2);
    }
  }
  EXPECT_EQ(quitPathAllocations, 0u);
}

}  // namespace
}  // namespace marovel
