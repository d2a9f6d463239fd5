// offline_run.cpp: the offline pacer and the wiring of an offline run, shared by capture, the
// verify mode and the benchmark.
#include "app/offline_run.hpp"

#include <cstdio>
#include <optional>

#include "platform/headless/virtual_clock.hpp"

namespace marovel::app {

void FrameReceiver::showFailure(const char* caption, const char* text) {
  std::fprintf(stderr, "marovel: %s: %s\n", caption, text);
}

OfflinePacer::OfflinePacer(FrameRate rate, const scenes::Presentation& p, headless::VirtualCounter& counter,
                           FrameReceiver& receiver)
    : rate_(rate), p_(p), counter_(counter), receiver_(receiver) {}

void OfflinePacer::blit(const core::FrameBuffer& frame) {
  if (!musicPlaying()) {
    receiver_.startupFrame(frame);
    return;
  }
  if (betweenFrames_) {
    receiver_.unpresentedPass();
  } else {
    base();  // the first main-loop frame: the music started at this counter
    receiver_.mainFrame(frames_, frame, p_.musicOrder | (p_.musicRow << 16));
    ++frames_;
  }
  scheduleNextPass();
}

bool OfflinePacer::pumpMessages(bool&) {
  if (!receiver_.stopRequested()) return false;
  // Stopped between frames, the run ends at the next frame's time, as without the extra passes.
  if (betweenFrames_) {
    betweenFrames_ = false;
    counter_.value = base() + static_cast<std::uint32_t>(frameTimeMs(frames_, rate_));
  }
  return true;
}

void OfflinePacer::sleepMilliseconds(std::uint32_t ms) {
  if (!musicPlaying()) receiver_.startupHeld(ms);
  counter_.value += ms;
}

void OfflinePacer::cue(std::uint64_t n) {
  frames_ = n;
  betweenFrames_ = false;
  counter_.value = base() + static_cast<std::uint32_t>(frameTimeMs(n, rate_));
}

std::uint32_t OfflinePacer::base() {
  if (!baseTaken_) {
    base_ = counter_.value;
    baseTaken_ = true;
  }
  return base_;
}

// The next pass reads the next frame's time, unless the music moves on between now and then to a
// row that frame will not hear: then an unpresented pass runs at the row's first millisecond.
void OfflinePacer::scheduleNextPass() {
  const std::uint32_t now = counter_.value - base_;
  const auto nextFrame = static_cast<std::uint32_t>(frameTimeMs(frames_, rate_));
  betweenFrames_ = false;
  if (!receiver_.stopRequested()) {
    if (const std::optional<std::uint32_t> pass = unpresentedPassBefore(*music_, now, nextFrame)) {
      betweenFrames_ = true;
      counter_.value = base_ + *pass;
      return;
    }
  }
  counter_.value = base_ + nextFrame;
}

show::Backends offlineBackends(headless::VirtualCounter& counter, core::TimedMusic& music,
                               OfflinePacer& pacer) {
  pacer.attach(music);
  return {&counter, &pacer, &music, &pacer, {}};
}

}  // namespace marovel::app
