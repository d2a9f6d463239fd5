// null_presenter.hpp: a presenter with no screen, for tests, the benchmark and capture.
// It counts what it is asked to do, can hand each frame to a callback, and can end the run by
// reporting the quit message after a given number of event drains.
#pragma once

#include <cstdint>
#include <functional>

#include "core/seams.hpp"

namespace marovel::headless {

class NullPresenter : public core::Presenter {
 public:
  // Called with every blitted frame (optional).
  std::function<void(const core::FrameBuffer&)> onBlit;
  // When non-zero, the drain numbered quitAfterPumps + 1 reports the quit message.
  std::uint64_t quitAfterPumps = 0;

  std::uint64_t blits = 0;
  std::uint64_t pumps = 0;
  bool doneCalled = false;

  void blit(const core::FrameBuffer& frame) override;
  bool pumpMessages(bool& escapePressed) override;
  void done() override;
  void showFailure(const char* caption, const char* text) override;
};

}  // namespace marovel::headless
