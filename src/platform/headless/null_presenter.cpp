// null_presenter.cpp: the presenter with no screen.
#include "platform/headless/null_presenter.hpp"

#include <cstdio>

namespace marovel::headless {

void NullPresenter::blit(const core::FrameBuffer& frame) {
  ++blits;
  if (onBlit) onBlit(frame);
}

bool NullPresenter::pumpMessages(bool&) {
  ++pumps;
  // With quitAfterPumps 3, drains 1 to 3 answer false and drain 4 reports quit, while 0 never
  // quits.
  return quitAfterPumps != 0 && pumps > quitAfterPumps;
}

void NullPresenter::done() { doneCalled = true; }

void NullPresenter::showFailure(const char*, const char* text) {
  // The caption is dropped and only the text reaches stderr.
  std::fprintf(stderr, "marovel: %s\n", text);
}

}  // namespace marovel::headless
