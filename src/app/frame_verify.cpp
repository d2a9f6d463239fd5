// frame_verify.cpp: the capture rules with frames handed to a callback.
#include "app/frame_verify.hpp"

#include <cstdio>
#include <memory>
#include <optional>

#include "app/offline_run.hpp"
#include "scenes/presentation.hpp"
#include "show/startup.hpp"
#include "music/offline_music.hpp"

namespace marovel::app {

namespace {

// NOTE: the same lockstep as capture's presenter (app/capture.cpp): frame n of the main loop
// goes out, then the counter moves to the time of frame n + 1. Frames before the music starts
// (loading bar, black pause) are not handed over, as a capture without --loading leaves them out.
class VerifyPresenter final : public core::Presenter {
 public:
  VerifyPresenter(const VerifyOptions& options, const scenes::Presentation& p, music::OfflineMusic& music,
                  core::VirtualCounter& counter, const VerifyFrameHandler& onFrame)
      : options_(options), p_(p), music_(music), counter_(counter), onFrame_(onFrame) {}

  void blit(const core::FrameBuffer& frame) override {
    if (!music_.playing()) return;
    if (!betweenFrames_) {
      if (frames_ == 0) base_ = counter_.value;
      onFrame_(frames_, frame, p_.musicOrder);
      ++frames_;
    }
    scheduleNextPass();
  }
  bool pumpMessages(bool&) override { return false; }
  void done() override {}
  void showFailure(const char* caption, const char* text) override {
    std::fprintf(stderr, "marovel: %s: %s\n", caption, text);
  }
  std::uint64_t frames() const { return frames_; }

 private:
  // The same passes between frames as capture (unpresentedPassBefore).
  void scheduleNextPass() {
    const std::uint32_t now = counter_.value - base_;
    const auto nextFrame = static_cast<std::uint32_t>(frameTimeMs(frames_, options_.rate));
    betweenFrames_ = false;
    if (const std::optional<std::uint32_t> pass = unpresentedPassBefore(music_, now, nextFrame)) {
      betweenFrames_ = true;
      counter_.value = base_ + *pass;
      return;
    }
    counter_.value = base_ + nextFrame;
  }

  const VerifyOptions& options_;
  const scenes::Presentation& p_;
  music::OfflineMusic& music_;
  core::VirtualCounter& counter_;
  const VerifyFrameHandler& onFrame_;
  std::uint64_t frames_ = 0;
  std::uint32_t base_ = 0;
  bool betweenFrames_ = false;  // the coming pass is an unpresented one
};

}  // namespace

std::string checkVerifyOptions(const VerifyOptions& o) {
  constexpr int kLastOrder = 31;
  if (o.rate.num == 0 || o.rate.den == 0) return "fps must be above 0";
  const auto order = [](int v) { return v >= -1 && v <= kLastOrder; };
  if (!order(o.fromOrder)) return "from-order must be 0 to 31";
  if (!order(o.toOrder)) return "to-order must be 0 to 31";
  if (o.fromOrder >= 0 && o.toOrder >= 0 && o.toOrder < o.fromOrder) return "to-order must not come before from-order";
  return {};
}

int runFrameVerify(const VerifyOptions& options, const VerifyFrameHandler& onFrame, std::uint64_t* frames) {
  if (frames) *frames = 0;
  if (const std::string problem = checkVerifyOptions(options); !problem.empty()) {
    std::fprintf(stderr, "marovel: %s\n", problem.c_str());
    return show::kFailureExitCode;
  }

  std::unique_ptr<scenes::Presentation> p = newOfflinePresentation();
  core::VirtualCounter counter;
  core::VirtualSleeper sleeper(counter);
  music::OfflineMusic music(p->archive, counter, sleeper, {options.fromOrder, options.toOrder}, false);
  VerifyPresenter presenter(options, *p, music, counter, onFrame);
  if (const int code = runOffline(*p, counter, sleeper, music, presenter); code != 0) return code;
  if (frames) *frames = presenter.frames();
  return 0;
}

}  // namespace marovel::app
