// offline_run.hpp: the runs on a virtual counter, paced by frames rather than by a real clock:
// capture and the browser's verify mode (the song rendered offline) and the benchmark (a song at a
// fixed tempo). One pacer moves the virtual clock for all of them: it is the run's presenter and
// sleeper, hands every presented frame to a FrameReceiver (which only receives), and after each
// pass sets the counter to the next pass's time.
#pragma once

#include <cstdint>

#include "app/frame_rate.hpp"
#include "core/clock.hpp"
#include "core/seams.hpp"
#include "core/timed_music.hpp"
#include "platform/headless/virtual_clock.hpp"
#include "scenes/presentation.hpp"
#include "show/startup.hpp"

namespace marovel::app {

// What an offline run does with its frames. Only mainFrame must be given.
class FrameReceiver {
 public:
  virtual ~FrameReceiver() = default;
  // A frame presented before the music plays (the loading bar, the black frame).
  virtual void startupFrame(const core::FrameBuffer& frame) { (void)frame; }
  // The start-up sleeps ms with the last start-up frame on screen.
  virtual void startupHeld(std::uint32_t ms) { (void)ms; }
  // Frame n (from 0) of the main loop, at the music position (order | row << 16).
  virtual void mainFrame(std::uint64_t n, const core::FrameBuffer& frame, std::uint32_t position) = 0;
  // A pass that ran between two frames and was not presented.
  virtual void unpresentedPass() {}
  // True when the run must end (an interrupt, a failed write): the main loop takes its quit path.
  virtual bool stopRequested() { return false; }
  // The main loop has ended.
  virtual void finished() {}
  // A start-up failure's box: the text goes to stderr.
  virtual void showFailure(const char* caption, const char* text);
};

// The pacer of an offline run. Frame n of the main loop is shown at frameTimeMs(n) after the
// music started; between two frames an unpresented pass runs where the music moves on to a row
// the next frame would not hear (unpresentedPassBefore). Sleeps move the counter on. The offline
// music sleeps on the pacer (its fade), so it is made after the pacer; offlineBackends attaches it.
class OfflinePacer final : public core::Presenter, public core::Sleeper {
 public:
  OfflinePacer(FrameRate rate, const scenes::Presentation& p, headless::VirtualCounter& counter,
               FrameReceiver& receiver);

  // The music whose start and rows the pacer follows.
  void attach(const core::TimedMusic& music) { music_ = &music; }

  // With the music playing, makes frame n the next frame: the counter moves to its time. The
  // benchmark goes back this way to the first frame of each scene it times.
  void cue(std::uint64_t n);

  void blit(const core::FrameBuffer& frame) override;
  bool pumpMessages(bool& escapePressed) override;
  void done() override { receiver_.finished(); }
  void showFailure(const char* caption, const char* text) override { receiver_.showFailure(caption, text); }
  void sleepMilliseconds(std::uint32_t ms) override;

  // The next main-loop frame's number: the frames handed over so far, unless cue moved it.
  std::uint64_t frames() const { return frames_; }

 private:
  void scheduleNextPass();
  // The counter when the music started. Nothing sleeps between playMusic and the first pass (or
  // the first cue), so it is the counter's value at that moment, taken then.
  std::uint32_t base();
  bool musicPlaying() const { return music_ != nullptr && music_->playing(); }

  FrameRate rate_;
  const scenes::Presentation& p_;
  const core::TimedMusic* music_ = nullptr;
  headless::VirtualCounter& counter_;
  FrameReceiver& receiver_;
  std::uint64_t frames_ = 0;
  std::uint32_t base_ = 0;  // the counter when the music started
  bool baseTaken_ = false;
  bool betweenFrames_ = false;  // the coming pass is an unpresented one
};

// The seams of an offline run: the counter, the music (attached to the pacer), and the pacer as
// the sleeper and the presenter. show::runPresentation (capture, verify) or show::startPresentation
// (the benchmark) takes them.
show::Backends offlineBackends(headless::VirtualCounter& counter, core::TimedMusic& music,
                               OfflinePacer& pacer);

}  // namespace marovel::app
