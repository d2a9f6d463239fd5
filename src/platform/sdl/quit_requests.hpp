// quit_requests.hpp: requests to end live play that reach the program from outside the window
// and that SDL does not turn into its quit message itself. SDL posts the quit message for SIGINT
// and SIGTERM; a hang-up (the terminal closed, an ssh connection dropped) would otherwise end the
// program at once, without the fade. While a QuitRequests lives, such a request is held and the
// event pump takes it as the quit message, so every way of asking to stop takes the same path.
// POSIX (quit_requests.cpp): SIGHUP. Windows (windows/quit_requests.cpp): Ctrl+C, Ctrl+Break and
// the console closing.
#pragma once

#include <memory>

namespace marovel::sdl {

class QuitRequests {
 public:
  QuitRequests();
  ~QuitRequests();
  QuitRequests(const QuitRequests&) = delete;
  QuitRequests& operator=(const QuitRequests&) = delete;

  // True once for each request that came since the last call.
  bool take();

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace marovel::sdl
