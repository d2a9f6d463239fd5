// web_music.hpp: the soundtrack in the page. libopenmpt renders the module in the page's music
// worker (platform/web/worker), a little ahead of what is heard, and hands the samples straight
// to an AudioWorklet that plays them on a fixed timeline: stream frame k sounds at context frame
// start + k (late samples are dropped, never shifted). The worker sends back each 256-frame
// sub-chunk's order, row and level with its time in the stream; this side publishes them into the
// same timestamped ring the native program uses, at the performance.now() time at which they reach
// the listener (AudioContext.getOutputTimestamp(), or the output latency where that is not known
// yet). The main loop reads position and level of what is heard now; the fade-out, the song's end
// and the level behave as in the native program. The page's own thread never renders music.
#pragma once

#include <cstdint>

#include "archive/archive_system.hpp"
#include "core/seams.hpp"
#include "music/fade.hpp"
#include "music/module_player.hpp"
#include "music/sync_ring.hpp"

namespace marovel::web {

class WebMusic final : public core::MusicSource, public music::MusicVolume {
 public:
  WebMusic(archive::ArchiveSystem& files, core::Sleeper& sleeper);
  ~WebMusic() override;

  // 1 when the page opened its audio context, else 0.
  int surveyAudioDevices() override;
  // Hands the module to the music worker and waits (giving the page its thread) for its answer.
  core::MusicStartResult initMusic(int frequency, const char* fileName) override;
  void playMusic() override;
  std::uint32_t readMusicPosition() override;
  std::uint32_t readMusicLevel() override;
  void stopMusic() override;

  int musicVolume() const override { return volume_; }
  void setMusicVolume(std::uint32_t volume) override;

  const music::SyncStats& syncStats() const { return stats_; }

  // Starts the song at the beginning of `order` (call before initMusic); startMs() then gives
  // the song time of that moment.
  void setStartOrder(int order) { startOrder_ = order; }
  std::uint32_t startMs() const override { return startMs_; }

 private:
  // Publishes what the worker has rendered since the last call into the ring.
  void takeNotes();

  archive::ArchiveSystem& files_;
  core::Sleeper& sleeper_;
  music::SyncRing ring_;
  int sampleRate_ = music::kSampleRate;
  int volume_ = music::kFullVolume;
  bool loaded_ = false;
  bool playing_ = false;
  std::int64_t startFrame_ = 0;      // context frame of stream frame 0
  std::int64_t lastPublishedUs_ = 0;  // the ring's times never decrease
  std::uint32_t lastOrder_ = 0;
  int startOrder_ = 0;
  std::uint32_t startMs_ = 0;
  std::uint32_t startPosition_ = 0;  // reported until the first sub-chunk is heard
  music::SyncStats stats_;
};

}  // namespace marovel::web
