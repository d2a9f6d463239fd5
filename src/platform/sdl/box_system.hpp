// box_system.hpp: what the failure box asks of the operating system: whether a window system is
// there to show a box on, and the quit requests that end the program at once while it is up.
// POSIX (box_system.cpp): X11 or Wayland, and SIGINT, SIGTERM and SIGHUP. Windows
// (windows/box_system.cpp): the desktop, and Ctrl+C, Ctrl+Break and the console closing.
#pragma once

#include <memory>

namespace marovel::sdl {

// A window system runs that can show a box: SDL's video driver, or before video started, the
// environment.
bool windowSystemPresent();

// While alive, a request to quit ends the program at once with `exitCode`; the previous handlers
// come back after.
class QuitEndsTheProgram {
 public:
  explicit QuitEndsTheProgram(int exitCode);
  ~QuitEndsTheProgram();
  QuitEndsTheProgram(const QuitEndsTheProgram&) = delete;
  QuitEndsTheProgram& operator=(const QuitEndsTheProgram&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace marovel::sdl
