// tempo_music.hpp: a song at a fixed tempo, played against a counter with nothing heard: a row
// every 120 ms (speed 6 at 125 BPM), 64 rows an order. From the start of a chosen order it can
// play a run of orders over and over, so a scene's orders last as long as the owner needs; the
// level is whatever the owner set. The benchmark plays each scene on it, through the offline
// pacer.
#pragma once

#include <cstdint>
#include <optional>

#include "core/clock.hpp"
#include "core/timed_music.hpp"

namespace marovel::headless {

class TempoMusic final : public core::TimedMusic {
 public:
  static constexpr std::uint32_t kRowMs = 120;
  static constexpr std::uint32_t kRowsPerOrder = 64;
  static constexpr std::uint32_t kOrderMs = kRowMs * kRowsPerOrder;  // 7,680

  explicit TempoMusic(core::MillisecondCounter& counter) : counter_(counter) {}

  std::uint32_t level = 0;  // what readMusicLevel answers

  // From the start of order first (first * kOrderMs after playMusic) the song plays orders first ..
  // first + count - 1 over and over; before it, and with count 0, orders follow one another.
  void loopOrders(std::uint32_t first, std::uint32_t count) {
    loopFirst_ = first;
    loopCount_ = count;
  }

  int surveyAudioDevices() override { return 0; }
  core::MusicStartResult initMusic(int, const char*) override { return {}; }
  void playMusic() override;
  std::uint32_t readMusicPosition() override { return positionAt(counter_.now() - startCounter_); }
  std::uint32_t readMusicLevel() override { return level; }
  void stopMusic() override { playing_ = false; }

  bool playing() const override { return playing_; }
  std::uint32_t positionAt(std::uint32_t elapsedMs) const override;
  // Every row boundary changes the position: the next multiple of kRowMs.
  std::optional<std::uint32_t> nextPositionChange(std::uint32_t elapsedMs) const override;

 private:
  core::MillisecondCounter& counter_;
  std::uint32_t startCounter_ = 0;
  std::uint32_t loopFirst_ = 0;
  std::uint32_t loopCount_ = 0;
  bool playing_ = false;
};

}  // namespace marovel::headless
