// fade.hpp: the music's fade-out: the global music volume lowered by 4 every 50 ms.
#pragma once

#include <cstdint>

#include "core/seams.hpp"

namespace marovel::music {

inline constexpr int kFadeStep = 4;
inline constexpr std::uint32_t kFadeStepMs = 50;

// The global volumes the fade reads and sets; only the music volume is used.
class MusicVolume {
 public:
  virtual ~MusicVolume() = default;
  virtual int musicVolume() const = 0;
  // Takes the low 16 bits of the value, as the volume call does.
  virtual void setMusicVolume(std::uint32_t volume) = 0;
};

// While the music volume is above 0: set it, lower it by 4, sleep 50 ms. From 100 that sets 100,
// 96, ... 4 in 25 steps over 1250 ms and never sets 0. Returns the number of steps.
int fadeOutMusic(MusicVolume& volume, core::Sleeper& sleeper);

}  // namespace marovel::music
