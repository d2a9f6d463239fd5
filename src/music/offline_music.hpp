// offline_music.hpp: the soundtrack for capture. The whole song is rendered up front, in the same
// 256-frame sub-chunks and through the same publisher as live play, into a table of (time heard,
// order and row, peak) and, when the sound is wanted, a store of float samples. During the run
// the position and level answered for the counter's time are looked up in that table the way live
// play looks them up in its ring, so the main loop sees what would be heard at that moment. The
// fade-out on the quit path is recorded against the counter and applied when the heard sound is
// read back for the WAV.
//
// An excerpt (fromOrder / toOrder) is cut from the whole song's rendering: it starts at the first
// millisecond at which order fromOrder is heard, and reports the end of the song once an order
// past toOrder is heard, so the main loop leaves through its quit path.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_system.hpp"
#include "core/clock.hpp"
#include "core/seams.hpp"
#include "core/timed_music.hpp"
#include "music/fade.hpp"
#include "music/module_player.hpp"
#include "music/sync_ring.hpp"

namespace marovel::music {

// The longest song a capture renders: one hour of sound.
inline constexpr std::uint64_t kMaxOfflineSeconds = 3600;

// Which part of the song a capture plays; -1 means the start or the end of the song.
struct OfflineRange {
  int fromOrder = -1;
  int toOrder = -1;
};

class OfflineMusic final : public core::TimedMusic, public MusicVolume {
 public:
  // keepSound: store the rendered samples for readHeardSound (not needed when nothing is written).
  OfflineMusic(archive::ArchiveSystem& files, core::MillisecondCounter& counter, core::Sleeper& sleeper,
               OfflineRange range, bool keepSound);
  ~OfflineMusic() override;
  OfflineMusic(const OfflineMusic&) = delete;
  OfflineMusic& operator=(const OfflineMusic&) = delete;

  int surveyAudioDevices() override { return 0; }
  // Loads the module and renders all of it; fails (with the reason on stderr) on a bad module, a
  // song that never reaches fromOrder or one that does not end within kMaxOfflineSeconds.
  core::MusicStartResult initMusic(int frequency, const char* fileName) override;
  void playMusic() override;
  std::uint32_t readMusicPosition() override;
  std::uint32_t readMusicLevel() override;
  void stopMusic() override;

  int musicVolume() const override { return volume_; }
  void setMusicVolume(std::uint32_t volume) override;

  bool playing() const override { return playing_; }
  int sampleRate() const { return sampleRate_; }
  // The song time at which the capture starts, in whole milliseconds (0 for the whole song).
  std::uint32_t startMs() const override { return startMs_; }
  // The song time, in microseconds, at which the captured part ends: an order past toOrder is
  // heard, or the song's last audio has been heard.
  std::int64_t endUs() const { return endUs_; }
  // The song time now: startMs plus the counter's milliseconds since playMusic.
  std::int64_t songUs() const;
  // How many published sub-chunks the rendering gave (the table's length).
  std::size_t tableSize() const { return table_.size(); }

  // Past the excerpt's end the position is past order 31; it is looked up without hearing
  // anything.
  std::uint32_t positionAt(std::uint32_t elapsedMs) const override;
  std::optional<std::uint32_t> nextPositionChange(std::uint32_t elapsedMs) const override;

  // The heard sound as sample frames of the output rate: from startMs to the end of the fade-out.
  std::uint64_t heardFrames() const { return stopFrame_ > startFrame_ ? stopFrame_ - startFrame_ : 0; }
  // Reads count stereo frames of the heard sound from frame first (0 = startMs) as 16-bit PCM,
  // with the fade-out's volume steps applied where they were heard. False on a read error.
  bool readHeardSound(std::uint64_t first, std::size_t count, std::int16_t* stereo);

 private:
  void feed(std::int64_t nowUs);
  // The table entry heard at song time nowUs (as the ring would answer), or table_.size() when
  // nothing is heard yet.
  std::size_t entryAt(std::int64_t nowUs) const;
  // An entry's position as the main loop sees it: past the excerpt's last order, the song's end.
  std::uint32_t seenPosition(const SyncEntry& entry) const;

  archive::ArchiveSystem& files_;
  core::MillisecondCounter& counter_;
  core::Sleeper& sleeper_;
  OfflineRange range_;
  bool keepSound_;
  int sampleRate_ = kSampleRate;
  int volume_ = kFullVolume;
  bool playing_ = false;
  std::uint32_t endPosition_ = kLastOrder + 1;

  std::vector<SyncEntry> table_;  // every published sub-chunk of the whole song, in time order
  std::FILE* samples_ = nullptr;  // float stereo frames of the whole song (keepSound only)
  std::uint64_t songFrames_ = 0;

  std::uint32_t startMs_ = 0;
  std::int64_t endUs_ = 0;
  std::uint32_t startCounter_ = 0;
  std::size_t cursor_ = 0;  // next table entry to publish into heard_
  SyncRing heard_;          // what has been heard so far, queried as live play queries its ring

  struct VolumeStep {
    std::int64_t timeUs;
    int volume;
  };
  std::vector<VolumeStep> fade_;  // the fade-out's volume changes, in song time
  std::uint64_t startFrame_ = 0;
  std::uint64_t stopFrame_ = 0;
};

}  // namespace marovel::music
