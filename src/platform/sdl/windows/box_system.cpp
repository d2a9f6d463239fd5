// box_system.cpp (Windows): the failure box's window system and quit requests on Windows.
#include "platform/sdl/box_system.hpp"

#include <SDL.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace marovel::sdl {

namespace {

volatile LONG gExitCode = 1;

// Ctrl+C, Ctrl+Break, the console closing, logging off: the program ends at once.
BOOL WINAPI endAtOnce(DWORD) {
  ::ExitProcess(static_cast<UINT>(gExitCode));
  return TRUE;
}

bool named(const char* value) { return value != nullptr && value[0] != '\0'; }

}  // namespace

// The Windows desktop shows boxes; the dummy and offscreen drivers have none to show them on.
bool windowSystemPresent() {
  if (const char* driver = SDL_GetCurrentVideoDriver()) return std::strcmp(driver, "windows") == 0;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return !named(asked) || std::strcmp(asked, "windows") == 0;
}

struct QuitEndsTheProgram::Saved {};

QuitEndsTheProgram::QuitEndsTheProgram(int exitCode) : saved_(std::make_unique<Saved>()) {
  gExitCode = exitCode;
  // Handlers are called newest first: this one comes before any the program set.
  ::SetConsoleCtrlHandler(endAtOnce, TRUE);
}

QuitEndsTheProgram::~QuitEndsTheProgram() { ::SetConsoleCtrlHandler(endAtOnce, FALSE); }

}  // namespace marovel::sdl
