// web_music.hpp: the soundtrack in the page: libopenmpt in wasm renders the module on the page's
// thread, a little ahead of what is heard, and hands the samples to an AudioWorklet that plays
// them on a fixed timeline: stream frame k sounds at context frame start + k (late samples are
// dropped, never shifted). Each 256-frame sub-chunk is published into the same timestamped ring
// the native program uses, with the performance.now() time at which it reaches the listener
// (AudioContext.getOutputTimestamp(), or the output latency where that is not known yet). The
// main loop reads position and level of what is heard now; the fade-out, the song's end and
// the level behave as in the native program.
#pragma once

#include <array>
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
  core::MusicStartResult initMusic(int frequency, const char* fileName) override;
  void playMusic() override;
  std::uint32_t readMusicPosition() override;
  std::uint32_t readMusicLevel() override;
  void stopMusic() override;

  int musicVolume() const override { return volume_; }
  void setMusicVolume(std::uint32_t volume) override { volume_ = static_cast<int>(volume & 0xFFFFu); }

  // Renders and hands over what the worklet needs until kLeadMs past the present. The page calls
  // it from a timer and before every animation frame.
  void pump();

  const music::SyncStats& syncStats() const { return stats_; }

  // Starts the song at the beginning of `order` (call before playMusic); startMs() then gives
  // the song time of that moment.
  void setStartOrder(int order) { startOrder_ = order; }
  std::uint32_t startMs() const override { return startMs_; }

 private:
  static constexpr std::size_t kBatchFrames = 4 * music::kSubChunkFrames;

  archive::ArchiveSystem& files_;
  core::Sleeper& sleeper_;
  music::ModulePlayer player_;
  music::SyncRing ring_;
  std::array<float, 2 * kBatchFrames> batch_{};
  int sampleRate_ = music::kSampleRate;
  int volume_ = music::kFullVolume;
  bool playing_ = false;
  bool ended_ = false;
  std::int64_t startFrame_ = 0;      // context frame of stream frame 0
  std::int64_t renderedFrames_ = 0;  // stream frames handed to the worklet
  std::int64_t nextHeardUs_ = 0;     // when the last handed-over batch ends
  std::uint32_t lastOrder_ = 0;
  int startOrder_ = 0;
  std::uint32_t startMs_ = 0;
  std::uint32_t startPosition_ = 0;  // reported until the first batch is heard
  music::SyncStats stats_;
};

}  // namespace marovel::web
