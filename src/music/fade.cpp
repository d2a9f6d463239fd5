// fade.cpp: the stepwise fade-out.
#include "music/fade.hpp"

namespace marovel::music {

// The volume is set before it is lowered, so the first step keeps the starting level and 0 is
// never set.
int fadeOutMusic(MusicVolume& volume, core::Sleeper& sleeper) {
  int level = volume.musicVolume();
  int steps = 0;
  while (level > 0) {
    volume.setMusicVolume(static_cast<std::uint32_t>(level) & 0xFFFFu);
    level -= kFadeStep;
    sleeper.sleepMilliseconds(kFadeStepMs);
    ++steps;
  }
  return steps;
}

}  // namespace marovel::music
