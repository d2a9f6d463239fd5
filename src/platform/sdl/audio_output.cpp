// audio_output.cpp: the playback device calls on SDL2.
#include "platform/sdl/audio_output.hpp"

#include <SDL.h>

namespace marovel::sdl {

std::uint32_t SdlAudioOutput::open(const SDL_AudioSpec& want, SDL_AudioSpec& got) {
  // No changes allowed: SDL converts to whatever the hardware wants behind the callback.
  return SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
}

bool SdlAudioOutput::lost(std::uint32_t device) {
  // SDL stops a device that went away and reports it stopped from then on; a paused or playing
  // device is still there.
  return SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED;
}

void SdlAudioOutput::pause(std::uint32_t device, bool paused) {
  SDL_PauseAudioDevice(device, paused ? 1 : 0);
}

void SdlAudioOutput::close(std::uint32_t device) { SDL_CloseAudioDevice(device); }

}  // namespace marovel::sdl
