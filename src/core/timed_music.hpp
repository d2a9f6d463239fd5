// timed_music.hpp: a music source whose position is known ahead, as a function of the time since
// playMusic. The offline pacer follows one to place its passes: capture's and verify's offline
// song, and the benchmark's fixed-tempo song.
#pragma once

#include <cstdint>
#include <optional>

#include "core/seams.hpp"

namespace marovel::core {

class TimedMusic : public MusicSource {
 public:
  // True between playMusic and stopMusic.
  virtual bool playing() const = 0;
  // The position readMusicPosition answers elapsedMs after playMusic.
  virtual std::uint32_t positionAt(std::uint32_t elapsedMs) const = 0;
  // The first whole millisecond after elapsedMs (counted from playMusic) at which a different
  // position is heard; nothing when the position no longer changes.
  virtual std::optional<std::uint32_t> nextPositionChange(std::uint32_t elapsedMs) const = 0;
};

}  // namespace marovel::core
