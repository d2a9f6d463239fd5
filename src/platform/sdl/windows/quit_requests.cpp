// quit_requests.cpp: Ctrl+C, Ctrl+Break and the console closing held as a quit request (Windows).
// The console calls the handler on a thread of its own. For Ctrl+C and Ctrl+Break it returns at
// once; when the console closes, the system ends the process as soon as the handler returns, so
// the handler waits there while the main loop fades out and exits (the system allows it 5 s).
#include "platform/sdl/quit_requests.hpp"

#include <windows.h>

#include <atomic>

namespace marovel::sdl {

namespace {

std::atomic<bool> gRequested{false};

BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      gRequested = true;
      return TRUE;
    case CTRL_CLOSE_EVENT:
      gRequested = true;
      ::Sleep(4000);  // the fade takes 1.25 s; the process ends when main returns
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

struct QuitRequests::Saved {};

QuitRequests::QuitRequests() {
  gRequested = false;
  ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

QuitRequests::~QuitRequests() { ::SetConsoleCtrlHandler(onConsoleEvent, FALSE); }

bool QuitRequests::take() { return gRequested.exchange(false); }

}  // namespace marovel::sdl
