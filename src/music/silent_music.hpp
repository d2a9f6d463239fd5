// silent_music.hpp: the soundtrack with no device. The module is rendered against the millisecond
// counter, in the same sub-chunks as live play, and the output is dropped; position and level
// are those the listener would hear at the counter's time, so the presentation runs the same.
#pragma once

#include <array>
#include <cstdint>

#include "archive/archive_system.hpp"
#include "core/clock.hpp"
#include "core/seams.hpp"
#include "music/fade.hpp"
#include "music/module_player.hpp"
#include "music/sync_ring.hpp"

namespace marovel::music {

class SilentMusic final : public core::MusicSource, public MusicVolume {
 public:
  SilentMusic(archive::ArchiveSystem& files, core::MillisecondCounter& counter, core::Sleeper& sleeper);

  int surveyAudioDevices() override { return 0; }
  core::MusicStartResult initMusic(int frequency, const char* fileName) override;
  void playMusic() override;
  std::uint32_t readMusicPosition() override;
  std::uint32_t readMusicLevel() override;
  void stopMusic() override;

  // Starts playback at the beginning of `order` (call before playMusic); startMs() then gives
  // the song time of that moment.
  void setStartOrder(int order) { startOrder_ = order; }
  std::uint32_t startMs() const override { return startMs_; }

  int musicVolume() const override { return volume_; }
  void setMusicVolume(std::uint32_t volume) override { volume_ = static_cast<int>(volume); }

 private:
  // Renders until the sub-chunk sounding at the counter's time is published; returns that time.
  std::int64_t catchUp();

  archive::ArchiveSystem& files_;
  core::MillisecondCounter& counter_;
  core::Sleeper& sleeper_;
  ModulePlayer player_;
  SyncRing ring_;
  std::array<float, 2 * kSubChunkFrames> scratch_{};
  int sampleRate_ = kSampleRate;
  int volume_ = kFullVolume;
  bool playing_ = false;
  bool ended_ = false;
  std::uint32_t lastCounter_ = 0;
  std::int64_t elapsedUs_ = 0;  // counter time since playMusic
  ClockedRender render_;        // heard times count from playMusic
  int startOrder_ = 0;
  std::uint32_t startMs_ = 0;
};

}  // namespace marovel::music
