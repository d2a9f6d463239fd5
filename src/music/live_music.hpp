// live_music.hpp: the soundtrack played through SDL2's audio device, with true sync.
// The audio callback renders the module in 256-frame sub-chunks and publishes, for each, when it
// will be heard (the callback's start + the device buffer's length + the sub-chunk's offset + the
// audio offset; a buffer asked for right after another is placed after it), the order and row at
// its start and its peak. readMusicPosition and readMusicLevel report the newest of those whose
// time has come, so the main loop follows what the listener hears, not what was last decoded.
// Only the callback touches the module while the device runs; the main thread loads it before
// and frees it after.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "archive/archive_system.hpp"
#include "core/seams.hpp"
#include "music/device_survey.hpp"
#include "music/fade.hpp"
#include "music/module_player.hpp"
#include "music/sync_ring.hpp"

namespace marovel::music {

inline constexpr const char* kInitFailure = "BASS initialization error!";
inline constexpr const char* kLoadFailure = "BASS can't music load file.";

// Microseconds on the steady clock shared by the audio callback and the main loop.
std::int64_t steadyMicros();

class LiveMusic final : public core::MusicSource, public MusicVolume {
 public:
  LiveMusic(archive::ArchiveSystem& files, core::Sleeper& sleeper, int audioOffsetMs);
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
  std::uint32_t startMs() const { return startMs_; }

  const AudioDeviceTable& deviceTable() const { return devices_; }
  const SyncStats& syncStats() const { return stats_; }
  // The device buffer's length in microseconds (0 before initMusic).
  std::int64_t bufferMicros() const { return bufferUs_; }

 private:
  static void audioCallback(void* self, std::uint8_t* stream, int length);
  void closeDevice();

  archive::ArchiveSystem& files_;
  core::Sleeper& sleeper_;
  std::int64_t offsetUs_;
  AudioDeviceTable devices_;
  ModulePlayer player_;
  SyncRing ring_;
  std::uint32_t device_ = 0;
  bool audioStarted_ = false;
  int sampleRate_ = kSampleRate;
  std::int64_t bufferUs_ = 0;
  std::atomic<int> volume_{kFullVolume};
  bool ended_ = false;             // touched by the callback only while the device runs
  std::int64_t nextHeardUs_ = 0;   // callback only: when the last rendered buffer ends
  std::uint32_t lastOrder_ = 0;
  int startOrder_ = 0;
  std::uint32_t startMs_ = 0;
  std::uint32_t startPosition_ = 0;  // reported until the first sub-chunk is heard
  SyncStats stats_;
};

}  // namespace marovel::music
