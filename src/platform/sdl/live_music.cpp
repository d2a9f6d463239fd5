// live_music.cpp: SDL2 audio output, the rendering callback and the heard-position lookup.
#include "platform/sdl/live_music.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "archive/file_access.hpp"
#include "core/float_control.hpp"

namespace marovel::sdl {

namespace {
constexpr int kDeviceFrames = 1024;  // about 23 ms per device buffer at 44.1 kHz
constexpr int kBytesPerFrame = 2 * static_cast<int>(sizeof(float));
}  // namespace

std::int64_t steadyMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

LiveMusic::LiveMusic(archive::ArchiveSystem& files, core::Sleeper& sleeper, int audioOffsetMs,
                     SdlAudioOutput* output)
    : files_(files),
      sleeper_(sleeper),
      offsetUs_(std::int64_t{audioOffsetMs} * 1000),
      output_(output != nullptr ? *output : ownOutput_) {}

LiveMusic::~LiveMusic() { closeDevice(); }

// The table lives for the survey only: nothing reads it afterwards.
int LiveMusic::surveyAudioDevices() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  SdlDeviceProbe probe;
  AudioDeviceTable table;
  const int count = sdl::surveyAudioDevices(probe, table);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return count;
}

core::MusicStartResult LiveMusic::initMusic(int frequency, const char* fileName) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "marovel: the sound does not start (SDL audio: %s); %s\n", SDL_GetError(),
                 kNoSoundHint);
    return {false, music::kInitFailure};
  }
  audioStarted_ = true;
  if (!openDevice(frequency)) {
    std::fprintf(stderr, "marovel: no sound device opens (%s); %s\n", SDL_GetError(), kNoSoundHint);
    return {false, music::kInitFailure};
  }

  if (!player_.loadFromArchive(files_, fileName)) return {false, music::kLoadFailure};
  setMusicVolume(music::kFullVolume);
  return {};
}

bool LiveMusic::openDevice(int frequency) {
  SDL_AudioSpec want{};
  want.freq = frequency;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  want.callback = audioCallback;
  want.userdata = this;
  SDL_AudioSpec got{};
  device_ = output_.open(want, got);
  if (device_ == 0) return false;
  sampleRate_ = got.freq;
  bufferUs_ = std::int64_t{got.samples} * 1000000 / got.freq;
  return true;
}

void LiveMusic::playMusic() {
  // The device is still paused, so the callback is not touching the module yet.
  if (startOrder_ > 0 && player_.loaded()) {
    startMs_ = static_cast<std::uint32_t>(player_.seekOrder(startOrder_) * 1000.0 + 0.5);
    startPosition_ = player_.position();
    lastOrder_ = startPosition_ & 0xFFFFu;
  }
  playing_ = true;
  played_ = true;
  if (device_ != 0) output_.pause(device_, false);
  if (silent_) silentRender_ = {steadyMicros(), 0};  // the device went before the song started
}

void LiveMusic::audioCallback(void* self, std::uint8_t* stream, int length) {
  core::holdExtendedPrecision();  // SDL's audio thread may start with less (Windows)
  auto* music = static_cast<LiveMusic*>(self);
  const std::int64_t start = steadyMicros();
  const std::size_t frames = static_cast<std::size_t>(length / kBytesPerFrame);
  const std::int64_t claimed = start + music->bufferUs_ + music->offsetUs_;
  // When the device asks for several buffers back to back (filling its queue), each one is heard
  // after the one before, not at the same time: a buffer starts no earlier than the previous one
  // ends, and never more than one buffer later than the plain estimate.
  const std::int64_t first = std::clamp(music->nextHeardUs_, claimed, claimed + music->bufferUs_);
  music->nextHeardUs_ = first + static_cast<std::int64_t>(frames) * 1000000 / music->sampleRate_;
  music::renderAndPublish(music->player_, music->ring_, reinterpret_cast<float*>(stream), frames,
                          music->sampleRate_, first, music->volume_.load(), music->ended_);
}

void LiveMusic::keepSounding() {
  if (device_ != 0 && output_.lost(device_)) {
    // Closing waits for the callback, so from here on the module and the ring are this thread's
    // until another device starts. What the old device had not yet played is lost with it; the
    // heard position goes on from the last sub-chunk it published.
    output_.close(device_);
    device_ = 0;
    if (openDevice(sampleRate_)) {
      std::fprintf(stderr, "marovel: the audio device went away; playing on through the default device\n");
      if (playing_) output_.pause(device_, false);
    } else {
      std::fprintf(stderr,
                   "marovel: the audio device went away and no other opens (%s); playing on "
                   "without sound\n",
                   SDL_GetError());
      silent_ = true;
      silentRender_ = {std::max(nextHeardUs_, steadyMicros()), 0};
    }
  }
  if (silent_ && playing_) {
    music::renderUntil(silentRender_, player_, ring_, silentScratch_.data(), sampleRate_, volume_.load(),
                       ended_, steadyMicros());
  }
}

std::uint32_t LiveMusic::readMusicPosition() {
  keepSounding();
  const std::int64_t now = steadyMicros();
  music::SyncEntry entry;
  if (!ring_.heardAt(now, entry)) return startPosition_;
  music::noteOrderSeen(ring_, now, entry, lastOrder_, stats_);
  return entry.position;
}

std::uint32_t LiveMusic::readMusicLevel() {
  keepSounding();
  return ring_.levelAt(steadyMicros(), music::kLevelWindowUs);
}

void LiveMusic::stopMusic() {
  // A song that never started has nothing to fade (the viewer quit during the start-up).
  if (playing_) music::fadeOutMusic(*this, sleeper_);
  playing_ = false;
  closeDevice();
}

void LiveMusic::closeDevice() {
  // Closing waits for a running callback, so the module is never freed under it.
  if (device_ != 0) output_.close(device_);
  device_ = 0;
  player_.unload();
  if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioStarted_ = false;
}

}  // namespace marovel::sdl
