// audio_output.hpp: the playback device as live play opens and watches it.
// SdlAudioOutput makes the real SDL calls. It is also the fault seam: a test derives from it to
// lose the device in the middle of the song or to refuse to open another one, and live play must
// carry on either way.
#pragma once

#include <cstdint>

struct SDL_AudioSpec;

namespace marovel::sdl {

class SdlAudioOutput {
 public:
  virtual ~SdlAudioOutput() = default;
  // Opens the default playback device for `want` (paused); 0 when none opens, SDL_GetError()
  // telling why. `got` receives what the device really runs at.
  virtual std::uint32_t open(const SDL_AudioSpec& want, SDL_AudioSpec& got);
  // True once the open device has gone away (unplugged, disconnected): its callback no longer
  // runs and SDL has reported the removal.
  virtual bool lost(std::uint32_t device);
  // Lets the device play (false) or holds it (true).
  virtual void pause(std::uint32_t device, bool paused);
  // Closes the device; a running callback is waited for, so nothing it uses is freed under it.
  virtual void close(std::uint32_t device);
};

}  // namespace marovel::sdl
