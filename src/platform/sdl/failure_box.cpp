// failure_box.cpp: the failure message box on SDL, guarded against a box nobody can answer.
#include "platform/sdl/failure_box.hpp"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <unistd.h>

namespace marovel::sdl {

namespace {

constexpr int kBoxSignals[] = {SIGINT, SIGTERM, SIGHUP};

void endAtOnce(int) { ::_exit(kFailureBoxExitCode); }

// While alive, the signals above end the program at once; the previous handlers come back after.
class SignalsEndTheBox {
 public:
  SignalsEndTheBox() {
    struct sigaction action = {};
    action.sa_handler = endAtOnce;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kBoxSignals); ++i) sigaction(kBoxSignals[i], &action, &old_[i]);
  }
  ~SignalsEndTheBox() {
    for (std::size_t i = 0; i < std::size(kBoxSignals); ++i) sigaction(kBoxSignals[i], &old_[i], nullptr);
  }
  SignalsEndTheBox(const SignalsEndTheBox&) = delete;
  SignalsEndTheBox& operator=(const SignalsEndTheBox&) = delete;

 private:
  struct sigaction old_[std::size(kBoxSignals)] = {};
};

bool named(const char* value) { return value != nullptr && value[0] != '\0'; }

}  // namespace

bool SdlFailureBox::displayPresent() {
  if (const char* driver = SDL_GetCurrentVideoDriver()) {
    return std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0;
  }
  // Video did not start (that may be the failure shown): a box can still open on a server the
  // environment names, unless a driver without one was asked for.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (named(asked) && std::strcmp(asked, "x11") != 0 && std::strcmp(asked, "wayland") != 0) return false;
  return named(std::getenv("DISPLAY")) || named(std::getenv("WAYLAND_DISPLAY"));
}

bool SdlFailureBox::quitRequested() {
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
  SDL_PumpEvents();  // SDL posts the quit message of a signal it caught here
  SDL_Event event;
  return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

void SdlFailureBox::show(const char* caption, const char* text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, parent_);
}

FailureBox& sdlFailureBox() {
  static SdlFailureBox box;
  return box;
}

bool showFailureMessage(const char* caption, const char* text, FailureBox& box) {
  // The terminal gets the text in the program's one style for failure lines; the box keeps its
  // caption.
  std::fprintf(stderr, "marovel: %s\n", text);
  std::fflush(stderr);
  if (!box.displayPresent()) return false;
  // From here a signal ends the program: one that came before is seen as a quit request below.
  const SignalsEndTheBox guard;
  if (box.quitRequested()) return false;
  box.show(caption, text);
  return true;
}

}  // namespace marovel::sdl
