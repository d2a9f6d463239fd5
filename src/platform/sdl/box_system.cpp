// box_system.cpp: the failure box's window system and quit signals on POSIX.
#include "platform/sdl/box_system.hpp"

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <unistd.h>

namespace marovel::sdl {

namespace {

constexpr int kBoxSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t gExitCode = 1;

void endAtOnce(int) { ::_exit(gExitCode); }

bool named(const char* value) { return value != nullptr && value[0] != '\0'; }

}  // namespace

bool windowSystemPresent() {
  if (const char* driver = SDL_GetCurrentVideoDriver()) {
    return std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0;
  }
  // Video did not start (that may be the failure shown): a box can still open on a server the
  // environment names, unless a driver without one was asked for.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (named(asked) && std::strcmp(asked, "x11") != 0 && std::strcmp(asked, "wayland") != 0) return false;
  return named(std::getenv("DISPLAY")) || named(std::getenv("WAYLAND_DISPLAY"));
}

struct QuitEndsTheProgram::Saved {
  struct sigaction old[std::size(kBoxSignals)] = {};
};

QuitEndsTheProgram::QuitEndsTheProgram(int exitCode) : saved_(std::make_unique<Saved>()) {
  gExitCode = exitCode;
  struct sigaction action = {};
  action.sa_handler = endAtOnce;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kBoxSignals); ++i) sigaction(kBoxSignals[i], &action, &saved_->old[i]);
}

QuitEndsTheProgram::~QuitEndsTheProgram() {
  for (std::size_t i = 0; i < std::size(kBoxSignals); ++i) sigaction(kBoxSignals[i], &saved_->old[i], nullptr);
}

}  // namespace marovel::sdl
