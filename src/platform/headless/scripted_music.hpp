// scripted_music.hpp: a music source whose position and level the owner decides, for tests and
// the benchmark. Nothing is played; stopMusic only counts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/seams.hpp"

namespace marovel::headless {

// A MusicPosition from an order and a row.
constexpr std::uint32_t makePosition(std::uint32_t order, std::uint32_t row) {
  return (order & 0xFFFFu) | ((row & 0xFFFFu) << 16);
}

class ScriptedMusic : public core::MusicSource {
 public:
  std::uint32_t position = 0;  // reported when script is empty
  std::uint32_t level = 0;
  std::function<std::uint32_t()> script;  // when set, gives each position read
  bool failInit = false;                  // initMusic fails with failMessage
  std::string failMessage = "BASS can't music load file.";

  int surveys = 0;
  int inits = 0;
  int plays = 0;
  int stops = 0;
  std::uint64_t positionReads = 0;

  int surveyAudioDevices() override;
  core::MusicStartResult initMusic(int frequency, const char* fileName) override;
  void playMusic() override { ++plays; }
  std::uint32_t readMusicPosition() override;
  std::uint32_t readMusicLevel() override { return level; }
  void stopMusic() override { ++stops; }
};

}  // namespace marovel::headless
