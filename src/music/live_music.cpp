// live_music.cpp: SDL2 audio output, the rendering callback and the heard-position lookup.
#include "music/live_music.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "archive/file_access.hpp"

namespace marovel::music {

namespace {
constexpr int kDeviceFrames = 1024;  // about 23 ms per device buffer at 44.1 kHz
constexpr int kBytesPerFrame = 2 * static_cast<int>(sizeof(float));
}  // namespace

std::int64_t steadyMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

LiveMusic::LiveMusic(archive::ArchiveSystem& files, core::Sleeper& sleeper, int audioOffsetMs)
    : files_(files), sleeper_(sleeper), offsetUs_(std::int64_t{audioOffsetMs} * 1000) {}

LiveMusic::~LiveMusic() { closeDevice(); }

int LiveMusic::surveyAudioDevices() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  SdlDeviceProbe probe;
  const int count = music::surveyAudioDevices(probe, devices_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return count;
}

core::MusicStartResult LiveMusic::initMusic(int frequency, const char* fileName) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "marovel: SDL audio: %s\n", SDL_GetError());
    return {false, kInitFailure};
  }
  audioStarted_ = true;
  SDL_AudioSpec want{};
  want.freq = frequency;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  want.callback = audioCallback;
  want.userdata = this;
  SDL_AudioSpec got{};
  // No changes allowed: SDL converts to whatever the hardware wants behind the callback.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (device_ == 0) {
    std::fprintf(stderr, "marovel: SDL audio device: %s\n", SDL_GetError());
    return {false, kInitFailure};
  }
  sampleRate_ = got.freq;
  bufferUs_ = std::int64_t{got.samples} * 1000000 / got.freq;

  if (!player_.loadFromArchive(files_, fileName)) return {false, kLoadFailure};
  setMusicVolume(kFullVolume);
  return {};
}

void LiveMusic::playMusic() {
  // The device is still paused, so the callback is not touching the module yet.
  if (startOrder_ > 0 && player_.loaded()) {
    startMs_ = static_cast<std::uint32_t>(player_.seekOrder(startOrder_) * 1000.0 + 0.5);
    startPosition_ = player_.position();
    lastOrder_ = startPosition_ & 0xFFFFu;
  }
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void LiveMusic::audioCallback(void* self, std::uint8_t* stream, int length) {
  auto* music = static_cast<LiveMusic*>(self);
  const std::int64_t start = steadyMicros();
  const std::size_t frames = static_cast<std::size_t>(length / kBytesPerFrame);
  const std::int64_t claimed = start + music->bufferUs_ + music->offsetUs_;
  // When the device asks for several buffers back to back (filling its queue), each one is heard
  // after the one before, not at the same time: a buffer starts no earlier than the previous one
  // ends, and never more than one buffer later than the plain estimate.
  const std::int64_t first =
      std::clamp(music->nextHeardUs_, claimed, claimed + music->bufferUs_);
  music->nextHeardUs_ = first + static_cast<std::int64_t>(frames) * 1000000 / music->sampleRate_;
  renderAndPublish(music->player_, music->ring_, reinterpret_cast<float*>(stream), frames,
                   music->sampleRate_, first, music->volume_.load(), music->ended_);
}

std::uint32_t LiveMusic::readMusicPosition() {
  const std::int64_t now = steadyMicros();
  SyncEntry entry;
  if (!ring_.heardAt(now, entry)) return startPosition_;
  noteOrderSeen(ring_, now, entry, lastOrder_, stats_);
  return entry.position;
}

std::uint32_t LiveMusic::readMusicLevel() {
  return ring_.levelAt(steadyMicros(), kLevelWindowUs);
}

void LiveMusic::stopMusic() {
  fadeOutMusic(*this, sleeper_);
  closeDevice();
}

void LiveMusic::closeDevice() {
  // Closing waits for a running callback, so the module is never freed under it.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  player_.unload();
  if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioStarted_ = false;
}

}  // namespace marovel::music
