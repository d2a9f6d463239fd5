// device_survey.cpp: the survey walk and its SDL probe.
#include "platform/sdl/device_survey.hpp"

#include <SDL.h>

namespace marovel::sdl {

namespace {
// Appends the tag and cuts the name back to 255 characters: a 252-character description plus "
// [A3d]" (6 characters) gives 258, so the tag loses its last three.
void appendTag(std::string& name, const char* tag) {
  name += tag;
  if (name.size() > kDeviceNameLimit) name.resize(kDeviceNameLimit);
}
}  // namespace

// The spatial try comes first and the plain one only if it fails; a device that opens plain keeps
// the kind the table held and gets no tag.
int surveyAudioDevices(AudioDeviceProbe& probe, AudioDeviceTable& table) {
  int count = 0;
  std::string description;
  // The size check comes first, so at most 6 devices are described; the walk ends at the first
  // index that cannot be described.
  while (count < kSurveyEntries && probe.describe(count, description)) {
    AudioDeviceEntry& entry = table.entries[count];
    entry.name = description.substr(0, kDeviceNameLimit);
    if (probe.tryInit(count, kInitSpatial)) {
      entry.kind = 1;
      appendTag(entry.name, " [A3d]");
    } else if (!probe.tryInit(count, kInitPlain)) {
      entry.kind = 0;
      appendTag(entry.name, " [No3D]");
    }
    // Asked whatever the tries gave, and overrides kind 0 or 1 with 2.
    if (probe.hasEffects()) {
      entry.kind = 2;
      appendTag(entry.name, " [EAX]");
    }
    probe.release();
    ++count;
  }
  table.count = static_cast<std::uint8_t>(count);
  return count;
}

bool SdlDeviceProbe::describe(int i, std::string& description) {
  const int n = SDL_GetNumAudioDevices(0);
  if (i < 0 || i >= n) return false;
  const char* name = SDL_GetAudioDeviceName(i, 0);
  if (name == nullptr) return false;
  description = name;
  return true;
}

// Closes any earlier probe device first, so at most one is open at a time.
bool SdlDeviceProbe::tryInit(int i, std::uint32_t flags) {
  release();
  const char* name = SDL_GetAudioDeviceName(i, 0);
  if (name == nullptr) return false;
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = flags == kInitSpatial ? 8 : 2;
  want.samples = 1024;
  SDL_AudioSpec got{};
  device_ = SDL_OpenAudioDevice(name, 0, &want, &got, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device_ == 0) return false;
  // Channel changes are allowed, so a stereo device opens with 2 channels; under 6 it is closed
  // and the spatial try fails.
  if (flags == kInitSpatial && got.channels < 6) {
    release();
    return false;
  }
  return true;
}

void SdlDeviceProbe::release() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
}

}  // namespace marovel::sdl
