// failure_box.cpp: the failure message box on SDL, guarded against a box nobody can answer.
#include "platform/sdl/failure_box.hpp"

#include <SDL.h>

#include <cstdio>

#include "platform/sdl/box_system.hpp"

namespace marovel::sdl {

bool SdlFailureBox::displayPresent() { return windowSystemPresent(); }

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
  const QuitEndsTheProgram guard(kFailureBoxExitCode);
  if (box.quitRequested()) return false;
  box.show(caption, text);
  return true;
}

}  // namespace marovel::sdl
