// window_probe.cpp: the window's real size and the window manager's presence, asked of the X server.
// Kept apart from the rest of platform/sdl/ because the X headers define many short names.
#include "platform/sdl/window_probe.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace marovel::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

bool x11Of(SDL_Window* window, Display*& display, Window& xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return false;
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return true;
}

// A request about a window that has gone away must not end the program: X errors are caught while
// the window manager is looked for.
bool gXError = false;
int noteXError(Display*, XErrorEvent*) {
  gXError = true;
  return 0;
}

// The first value of a 32-bit property, or false when there is none.
bool firstValue(Display* display, Window window, Atom property, Atom type, unsigned long& value,
                unsigned long& count, unsigned char*& data) {
  Atom gotType = 0;
  int format = 0;
  unsigned long after = 0;
  data = nullptr;
  count = 0;
  if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &gotType, &format, &count, &after,
                         &data) != Success ||
      gotType != type || format != 32 || count == 0 || data == nullptr) {
    if (data != nullptr) XFree(data);
    data = nullptr;
    return false;
  }
  value = reinterpret_cast<unsigned long*>(data)[0];
  return true;
}

// The window a running EWMH manager names on the root and on itself; 0 when there is none.
Window managerWindow(Display* display, Window root, Atom check) {
  unsigned long value = 0, count = 0;
  unsigned char* data = nullptr;
  if (!firstValue(display, root, check, XA_WINDOW, value, count, data)) return 0;
  XFree(data);
  const Window named = static_cast<Window>(value);
  // A manager that quit leaves the root's property behind; the window it named is then gone.
  if (!firstValue(display, named, check, XA_WINDOW, value, count, data)) return 0;
  XFree(data);
  return static_cast<Window>(value) == named ? named : 0;
}

}  // namespace

bool WindowProbe::realSize(SDL_Window* window, int& w, int& h) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!x11Of(window, display, xwindow)) return false;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, xwindow, &attributes) == 0) return false;
  w = attributes.width;
  h = attributes.height;
  return true;
}

bool WindowProbe::fullscreenHonoured(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!x11Of(window, display, xwindow)) return true;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
  const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
  if (check == None || supported == None || fullscreen == None) return false;

  XSync(display, False);
  gXError = false;
  int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(noteXError);
  const Window root = DefaultRootWindow(display);
  bool honoured = false;
  if (managerWindow(display, root, check) != 0) {
    unsigned long first = 0, count = 0;
    unsigned char* data = nullptr;
    if (firstValue(display, root, supported, XA_ATOM, first, count, data)) {
      const auto* atoms = reinterpret_cast<const unsigned long*>(data);
      for (unsigned long i = 0; i < count && !honoured; ++i) honoured = atoms[i] == fullscreen;
      XFree(data);
    }
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  return honoured && !gXError;
}

#else

bool WindowProbe::realSize(SDL_Window*, int&, int&) { return false; }
bool WindowProbe::fullscreenHonoured(SDL_Window*) { return true; }

#endif

}  // namespace marovel::sdl
