// failure_box.hpp: the message box of a start-up failure, and when it is shown.
// A box waits for a click, so it is shown only where someone can answer it: on a display server
// (not the dummy or offscreen drivers), and not once a request to quit has come. While it is up,
// SIGINT, SIGTERM and SIGHUP end the program at once with the failure's exit code; the program's
// usual handlers (SDL turns the first two into a quit message nobody reads here) come back after.
// The stderr line is written in every case.
#pragma once

struct SDL_Window;

namespace marovel::sdl {

// The exit code when a signal ends the program while the box is up: that of a start-up failure.
inline constexpr int kFailureBoxExitCode = 1;

// What the box needs from the platform. The real one asks SDL and the environment; tests put in
// their own.
class FailureBox {
 public:
  virtual ~FailureBox() = default;
  // A display server is there to show the box on.
  virtual bool displayPresent() = 0;
  // The viewer already asked to stop (a signal or the window's close button).
  virtual bool quitRequested() = 0;
  // Shows the box and waits until it is answered.
  virtual void show(const char* caption, const char* text) = 0;
};

// The SDL message box and SDL's and the environment's answers. Over a parent window the box is
// SDL's own on that window's display server, which a signal ends with the program; without one
// SDL may hand it to a helper program (zenity) first.
class SdlFailureBox final : public FailureBox {
 public:
  explicit SdlFailureBox(SDL_Window* parent = nullptr) : parent_(parent) {}
  bool displayPresent() override;
  bool quitRequested() override;
  void show(const char* caption, const char* text) override;

 private:
  SDL_Window* parent_;
};

// A box without a parent window (for failures before the window exists).
FailureBox& sdlFailureBox();

// Shows a failure: "marovel: <text>" on stderr, then the box where it can be answered, with the
// signals above ending the program while it is up. Returns true when the box was shown.
bool showFailureMessage(const char* caption, const char* text, FailureBox& box = sdlFailureBox());

}  // namespace marovel::sdl
