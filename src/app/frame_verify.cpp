// frame_verify.cpp: the capture rules with frames handed to a callback.
#include "app/frame_verify.hpp"

#include <cstdio>
#include <memory>
#include <optional>

#include "app/offline_run.hpp"
#include "music/offline_music.hpp"
#include "platform/headless/virtual_clock.hpp"
#include "scenes/presentation.hpp"
#include "show/startup.hpp"

namespace marovel::app {

namespace {

// Frames before the music starts (loading bar, black pause) are not handed over, as a capture
// without --loading leaves them out.
class VerifyReceiver final : public FrameReceiver {
 public:
  // Only a reference to the handler is kept; runFrameVerify's caller owns it for the whole run.
  explicit VerifyReceiver(const VerifyFrameHandler& onFrame) : onFrame_(onFrame) {}
  void mainFrame(std::uint64_t n, const core::FrameBuffer& frame, std::uint32_t position) override {
    // Only the low 16 bits of the position are passed on as the order.
    onFrame_(n, frame, position & 0xFFFF);
  }

 private:
  const VerifyFrameHandler& onFrame_;
};

}  // namespace

std::string checkVerifyOptions(const VerifyOptions& o) {
  constexpr int kLastOrder = 31;
  if (o.rate.num == 0 || o.rate.den == 0) return "fps must be above 0";
  // -1 is accepted at either end, for the song's start or end: from 5 to 3 is refused, while -1 to
  // 3 is allowed.
  const auto order = [](int v) { return v >= -1 && v <= kLastOrder; };
  if (!order(o.fromOrder)) return "from-order must be 0 to 31";
  if (!order(o.toOrder)) return "to-order must be 0 to 31";
  if (o.fromOrder >= 0 && o.toOrder >= 0 && o.toOrder < o.fromOrder)
    return "to-order must not come before from-order";
  return {};
}

int runFrameVerify(const VerifyOptions& options, const VerifyFrameHandler& onFrame, std::uint64_t* frames) {
  // The count is cleared first, so any early failure leaves it at zero.
  if (frames) *frames = 0;
  if (const std::string problem = checkVerifyOptions(options); !problem.empty()) {
    std::fprintf(stderr, "marovel: %s\n", problem.c_str());
    return show::kFailureExitCode;
  }

  std::unique_ptr<scenes::Presentation> p = show::newPresentation();
  headless::VirtualCounter counter;
  VerifyReceiver receiver(onFrame);
  OfflinePacer pacer(options.rate, *p, counter, receiver);
  // The last argument is false here, where capture passes whether it will write a WAV.
  music::OfflineMusic music(p->archive, counter, pacer, {options.fromOrder, options.toOrder}, false);
  // On a non-zero exit code the frame count stays zero, even if frames were already handed over.
  if (const int code = show::runPresentation(*p, offlineBackends(counter, music, pacer)); code != 0)
    return code;
  if (frames) *frames = pacer.frames();
  return 0;
}

}  // namespace marovel::app
