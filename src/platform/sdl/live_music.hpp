// live_music.hpp: the soundtrack played through SDL2's audio device, with true sync.
// The audio callback renders the module in 256-frame sub-chunks and publishes, for each, when it
// will be heard (the callback's start + the device buffer's length + the sub-chunk's offset + the
// audio offset; a buffer asked for right after another is placed after it), the order and row at
// its start and its peak. readMusicPosition and readMusicLevel report the newest of those whose
// time has come, so the main loop follows what the listener hears, not what was last decoded.
// Only the callback touches the module while the device runs; the main thread loads it before
// and frees it after.
//
// A device can go away under a running program (headphones pulled out, a wireless speaker gone):
// its callback stops and the heard position would freeze. Every position or level read checks the
// device. When it has gone, the default device is opened in its place and the song goes on from
// where it was rendered to; when none opens, the song goes on silently against the steady clock,
// as silent play does, and stderr says so once. Either way the heard position keeps advancing and
// the song's end still ends the show.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "archive/archive_system.hpp"
#include "core/seams.hpp"
#include "music/fade.hpp"
#include "music/module_player.hpp"
#include "music/start_failures.hpp"
#include "music/sync_ring.hpp"
#include "platform/sdl/audio_output.hpp"
#include "platform/sdl/device_survey.hpp"

namespace marovel::sdl {

// Ends the stderr line that says why the sound did not start.
inline constexpr const char* kNoSoundHint = "marovel --nosound plays without sound";

// Microseconds on the steady clock shared by the audio callback and the main loop.
std::int64_t steadyMicros();

class LiveMusic final : public core::MusicSource, public music::MusicVolume {
 public:
  // output: the device calls; the real SDL ones when null.
  LiveMusic(archive::ArchiveSystem& files, core::Sleeper& sleeper, int audioOffsetMs,
            SdlAudioOutput* output = nullptr);
  ~LiveMusic() override;

  int surveyAudioDevices() override;
  core::MusicStartResult initMusic(int frequency, const char* fileName) override;
  void playMusic() override;
  std::uint32_t readMusicPosition() override;
  std::uint32_t readMusicLevel() override;
  void stopMusic() override;

  int musicVolume() const override { return volume_.load(); }
  void setMusicVolume(std::uint32_t volume) override { volume_.store(static_cast<int>(volume)); }

  // Starts playback at the beginning of `order` instead of the song's start (call before
  // playMusic). startMs() then gives the song time of that moment.
  void setStartOrder(int order) { startOrder_ = order; }
  std::uint32_t startMs() const override { return startMs_; }

  const music::SyncStats& syncStats() const { return stats_; }
  // The device buffer's length in microseconds (0 before initMusic).
  std::int64_t bufferMicros() const { return bufferUs_; }
  // True once the device went away and no other opened: the song plays on without sound.
  bool silent() const { return silent_; }
  // True once playMusic was called: something played, so there is a sync to report.
  bool played() const { return played_; }

 private:
  static void audioCallback(void* self, std::uint8_t* stream, int length);
  // Opens the default device at `frequency` (paused); false when none opens.
  bool openDevice(int frequency);
  // Replaces a device that went away, or carries the song on silently; renders the silent song
  // up to now. Called before every position and level read.
  void keepSounding();
  void closeDevice();

  archive::ArchiveSystem& files_;
  core::Sleeper& sleeper_;
  std::int64_t offsetUs_;
  SdlAudioOutput ownOutput_;
  SdlAudioOutput& output_;
  music::ModulePlayer player_;
  music::SyncRing ring_;
  std::uint32_t device_ = 0;
  bool audioStarted_ = false;
  bool playing_ = false;               // playMusic was called, and stopMusic not yet
  bool played_ = false;                // playMusic was called
  bool silent_ = false;                // the device went away and none opened in its place
  music::ClockedRender silentRender_;  // the silent song's heard times, on the steady clock
  std::array<float, 2 * music::kSubChunkFrames> silentScratch_{};
  int sampleRate_ = music::kSampleRate;
  std::int64_t bufferUs_ = 0;
  std::atomic<int> volume_{music::kFullVolume};
  // The callback's, while a device runs; the main thread's once it has closed the device.
  bool ended_ = false;
  std::int64_t nextHeardUs_ = 0;  // when the last rendered buffer ends
  std::uint32_t lastOrder_ = 0;
  int startOrder_ = 0;
  std::uint32_t startMs_ = 0;
  std::uint32_t startPosition_ = 0;  // reported until the first sub-chunk is heard
  music::SyncStats stats_;
};

}  // namespace marovel::sdl
