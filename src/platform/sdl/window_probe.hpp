// window_probe.hpp: what the presenter asks the window system about its window, beside SDL's own
// idea of it. On X11 the X server is asked; elsewhere the probe cannot tell and SDL's idea holds.
// Tests derive from it to give the window any size, with or without a window manager.
#pragma once

struct SDL_Window;

namespace marovel::sdl {

class WindowProbe {
 public:
  virtual ~WindowProbe() = default;
  // The window's real size in pixels; false when the window system cannot tell.
  virtual bool realSize(SDL_Window* window, int& w, int& h);
  // Whether a window manager runs that carries out fullscreen requests; true when it cannot be told.
  virtual bool fullscreenHonoured(SDL_Window* window);
};

}  // namespace marovel::sdl
