// timeline_test.cpp: the whole presentation through the real start-up and main loop, headless.
// The forged data set is loaded as the program loads it; a virtual counter advances with every
// presented frame and the scripted music walks orders 0 to 32 at the module's row timing (speed 6
// at 125 BPM: 120 ms a row). The run is made twice: the frames must match byte for byte, every
// scene must have drawn, and the run must end through the quit path at order 32. The frames must
// also match the committed golden list, so a change to any scene's output is caught; `make golden`
// rewrites the list when a change to the frames is intended.
#include <gtest/gtest.h>

#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/headless_rig.hpp"
#include "core/clock.hpp"
#include "core/frame_buffer.hpp"
#include "core/seams.hpp"
#include "platform/headless/null_presenter.hpp"
#include "platform/headless/scripted_music.hpp"
#include "platform/headless/virtual_clock.hpp"
#include "scenes/presentation.hpp"
#include "scenes/scenes.hpp"
#include "show/startup.hpp"
#include "test_paths.hpp"

namespace marovel {
namespace {

constexpr std::uint32_t kRowMs = 120;
constexpr std::uint32_t kRowsPerOrder = 64;
constexpr std::uint32_t kEndOrder = 32;

// How many times each scene was drawn in the current run, A to G.
std::array<int, 7>& drawCounts() {
  static std::array<int, 7> counts{};
  return counts;
}

void countA(scenes::Presentation& p, core::FrameBuffer& f) {
  ++drawCounts()[0];
  scenes::drawSceneA(p, f);
}
void countB(scenes::Presentation& p, core::FrameBuffer& f) {
  ++drawCounts()[1];
  scenes::drawSceneB(p, f);
}
void countC(scenes::Presentation& p, core::FrameBuffer& f) {
  ++drawCounts()[2];
  scenes::drawSceneC(p, f);
}
void countD(scenes::Presentation& p, core::FrameBuffer& f) {
  ++drawCounts()[3];
  scenes::drawSceneD(p, f);
}
void countE(scenes::Presentation& p, core::FrameBuffer& f) {
  ++drawCounts()[4];
  scenes::drawSceneE(p, f);
}
void countF(scenes::Presentation& p, core::FrameBuffer& f) {
  ++drawCounts()[5];
  scenes::drawSceneF(p, f);
}
void countG(scenes::Presentation& p, core::FrameBuffer& f) {
  ++drawCounts()[6];
  scenes::drawSceneG(p, f);
}

// FNV-1a style over the frame's 64-bit words in four interleaved lanes, then the lanes folded.
std::uint64_t frameHash(const core::FrameBuffer& frame) {
  const auto* words = reinterpret_cast<const std::uint64_t*>(frame.pixels);
  constexpr std::uint64_t kPrime = 1099511628211ull;
  std::uint64_t h[4] = {14695981039346656037ull, 1, 2, 3};
  for (std::size_t i = 0; i < core::kFrameBytes / 8; i += 4)
    for (int lane = 0; lane < 4; ++lane) h[lane] = (h[lane] ^ words[i + lane]) * kPrime;
  return ((h[0] * kPrime ^ h[1]) * kPrime ^ h[2]) * kPrime ^ h[3];
}

struct RunResult {
  std::vector<std::uint64_t> hashes;  // one per presented main-loop frame
  std::array<int, 7> drawn{};
  int exitCode = -1;
  int musicStops = 0;
  bool presenterDone = false;
  std::uint32_t lastPosition = 0;
};

RunResult runTimeline() {
  std::filesystem::current_path(MAROVEL_BINARY_DIR "/data");
  drawCounts() = {};

  app::HeadlessRig rig;
  const std::unique_ptr<scenes::Presentation>& p = rig.p;
  headless::VirtualCounter& counter = rig.counter;
  headless::NullPresenter& presenter = rig.presenter;
  headless::ScriptedMusic& music = rig.music;
  scenes::SceneEntryPoints& e = p->sceneEntries;
  const scenes::SceneDraw counters[] = {countA, countB, countC, countD, countE, countF, countG};
  for (std::size_t i = 0; i < scenes::kSceneCount; ++i) e.entries[i].draw = counters[i];

  RunResult result;
  bool playing = false;
  std::uint32_t playStart = 0;
  std::uint32_t row = 0;
  // The position of the music at the counter's time since playMusic, a row every 120 ms; the level
  // follows the row index so scene B's mosaic and scene C's meter move.
  music.script = [&]() -> std::uint32_t {
    if (music.plays == 0) return 0;
    if (!playing) {
      playing = true;
      playStart = counter.value;
    }
    const std::uint32_t index = (counter.value - playStart) / kRowMs;
    row = index % kRowsPerOrder;
    music.level = (index * 37u) % 256u;
    result.lastPosition = headless::makePosition(index / kRowsPerOrder, row);
    return result.lastPosition;
  };
  // Three frames in each of rows 0 and 1 (where crossfades re-capture), then one every third row
  // (rows 2, 5, 8, ...), which keeps the two runs short enough for the sanitizer build.
  presenter.onBlit = [&](const core::FrameBuffer& frame) {
    if (!playing) {
      counter.value += 16;  // loading bar and black frame
      return;
    }
    result.hashes.push_back(frameHash(frame));
    counter.value += row < 2 ? kRowMs / 3 : 3 * kRowMs;
  };

  result.exitCode = show::runPresentation(*p);
  result.drawn = drawCounts();
  result.musicStops = music.stops;
  result.presenterDone = presenter.doneCalled;
  return result;
}

// The golden list: one frame hash a line, in hex, for the whole run above.
const char* const kGoldenPath = MAROVEL_SOURCE_DIR "/tests/timeline/golden_frames.txt";

std::vector<std::uint64_t> readGolden() {
  std::vector<std::uint64_t> hashes;
  std::ifstream in(kGoldenPath);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) hashes.push_back(std::strtoull(line.c_str(), nullptr, 16));
  return hashes;
}

void writeGolden(const std::vector<std::uint64_t>& hashes) {
  std::FILE* out = std::fopen(kGoldenPath, "w");
  ASSERT_NE(out, nullptr) << kGoldenPath;
  for (std::uint64_t h : hashes) std::fprintf(out, "%016" PRIx64 "\n", h);
  std::fclose(out);
}

TEST(Timeline, WholeRunMatchesTheGoldenFrames) {
  const RunResult run = runTimeline();
  if (std::getenv("MAROVEL_UPDATE_GOLDEN") != nullptr) {
    writeGolden(run.hashes);
    GTEST_SKIP() << "golden list rewritten: " << kGoldenPath;
  }
  const std::vector<std::uint64_t> golden = readGolden();
  ASSERT_FALSE(golden.empty()) << "no golden list at " << kGoldenPath << "; run `make golden`";
  ASSERT_EQ(run.hashes.size(), golden.size()) << "the run presented a different number of frames";
  int differing = 0;
  for (std::size_t i = 0; i < golden.size(); ++i)
    if (run.hashes[i] != golden[i] && ++differing <= 10)
      ADD_FAILURE() << "frame " << i << " differs from the golden list";
  EXPECT_EQ(differing, 0) << "frames that differ from the golden list";
}

TEST(Timeline, WholeRunTwiceGivesTheSameFramesAndEndsAtOrder32) {
  const RunResult first = runTimeline();
  const RunResult second = runTimeline();

  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(first.musicStops, 1);
  EXPECT_TRUE(first.presenterDone);
  EXPECT_EQ(first.lastPosition & 0xFFFFu, kEndOrder);

  const char* names = "ABCDEFG";
  for (int s = 0; s < 7; ++s) EXPECT_GT(first.drawn[s], 0) << "scene " << names[s];
  // At least one frame every third row of each of orders 0..31.
  EXPECT_GE(first.hashes.size(), std::size_t{kEndOrder * (kRowsPerOrder / 3)});

  ASSERT_EQ(first.hashes.size(), second.hashes.size());
  for (std::size_t i = 0; i < first.hashes.size(); ++i)
    ASSERT_EQ(first.hashes[i], second.hashes[i]) << "frame " << i;
  EXPECT_EQ(first.drawn, second.drawn);
}

}  // namespace
}  // namespace marovel
