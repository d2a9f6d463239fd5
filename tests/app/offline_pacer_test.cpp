// The offline pacer with the benchmark's fixed-tempo song: start-up frames and sleeps before the
// music, then main-loop frames 16 ms apart counted from the music's start, and a cue back to an
// earlier frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/frame_rate.hpp"
#include "app/offline_run.hpp"
#include "core/frame_buffer.hpp"
#include "platform/headless/tempo_music.hpp"
#include "platform/headless/virtual_clock.hpp"
#include "scenes/presentation.hpp"

namespace marovel::app {
namespace {

struct Recorder final : FrameReceiver {
  int startupFrames = 0;
  std::uint32_t heldMs = 0;
  std::vector<std::uint64_t> frames;
  void startupFrame(const core::FrameBuffer&) override { ++startupFrames; }
  void startupHeld(std::uint32_t ms) override { heldMs += ms; }
  void mainFrame(std::uint64_t n, const core::FrameBuffer&, std::uint32_t) override { frames.push_back(n); }
};

TEST(OfflinePacer, PacesFromTheMusicsStartAndCuesBack) {
  scenes::Presentation p;
  core::FrameBuffer frame;
  headless::VirtualCounter counter;
  Recorder recorder;
  OfflinePacer pacer({125, 2}, p, counter, recorder);
  headless::TempoMusic music(counter);
  pacer.attach(music);

  pacer.blit(frame);  // the loading bar
  pacer.sleepMilliseconds(1500);
  EXPECT_EQ(recorder.startupFrames, 1);
  EXPECT_EQ(recorder.heldMs, 1500u);
  EXPECT_EQ(counter.value, 1500u);

  music.playMusic();
  pacer.blit(frame);
  pacer.blit(frame);
  EXPECT_EQ(counter.value, 1500u + 2 * 16);  // frame 2's time
  pacer.cue(12 * 480 + 1);                   // the start of order 12, one frame in
  EXPECT_EQ(counter.value, 1500u + (12 * 480 + 1) * 16);
  pacer.blit(frame);
  EXPECT_EQ(counter.value, 1500u + (12 * 480 + 2) * 16);
  pacer.cue(1);
  EXPECT_EQ(counter.value, 1500u + 16);
  EXPECT_EQ(recorder.frames, (std::vector<std::uint64_t>{0, 1, 12 * 480 + 1}));
  EXPECT_EQ(pacer.frames(), 1u);
}

}  // namespace
}  // namespace marovel::app
