// quit_requests.cpp: a hang-up held as a quit request (POSIX).
#include "platform/sdl/quit_requests.hpp"

#include <csignal>

namespace marovel::sdl {

namespace {

volatile std::sig_atomic_t gHangUps = 0;

void onHangUp(int) { gHangUps = 1; }

}  // namespace

struct QuitRequests::Saved {
  struct sigaction previous = {};
};

QuitRequests::QuitRequests() : saved_(std::make_unique<Saved>()) {
  // Clears a hang-up held by an earlier instance.
  gHangUps = 0;
  struct sigaction action = {};
  action.sa_handler = onHangUp;
  sigemptyset(&action.sa_mask);
  sigaction(SIGHUP, &action, &saved_->previous);
}

QuitRequests::~QuitRequests() { sigaction(SIGHUP, &saved_->previous, nullptr); }

// Several hang-ups before one call are reported as a single request.
bool QuitRequests::take() {
  if (gHangUps == 0) return false;
  gHangUps = 0;
  return true;
}

}  // namespace marovel::sdl
