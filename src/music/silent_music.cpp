// silent_music.cpp: rendering against the counter with no device.
#include "music/silent_music.hpp"

#include <cstdio>

#include "archive/file_access.hpp"
#include "music/start_failures.hpp"

namespace marovel::music {

SilentMusic::SilentMusic(archive::ArchiveSystem& files, core::MillisecondCounter& counter,
                         core::Sleeper& sleeper)
    : files_(files), counter_(counter), sleeper_(sleeper) {}

core::MusicStartResult SilentMusic::initMusic(int frequency, const char* fileName) {
  sampleRate_ = frequency;
  if (!player_.loadFromArchive(files_, fileName)) return {false, kLoadFailure};
  volume_ = kFullVolume;
  return {};
}

void SilentMusic::playMusic() {
  if (startOrder_ > 0 && player_.loaded()) {
    // The multiply by 1000 and the added 0.5 round seekOrder's result to the nearest millisecond,
    // so 12.3456 becomes startMs_ 12346.
    startMs_ = static_cast<std::uint32_t>(player_.seekOrder(startOrder_) * 1000.0 + 0.5);
  }
  playing_ = true;
  // Taking the counter now makes the first catchUp measure only the time since playMusic, with
  // heard times counting from zero.
  lastCounter_ = counter_.now();
  elapsedUs_ = 0;
}

std::int64_t SilentMusic::catchUp() {
  // When not playing, nothing is rendered and the time answered is -1.
  if (!playing_) return -1;
  const std::uint32_t now = counter_.now();
  // The unsigned subtraction survives the counter wrapping: a last reading of 0xFFFFFFF0 and a new
  // one of 0x10 give 32 ms, added as 32000 us.
  elapsedUs_ += std::int64_t{static_cast<std::uint32_t>(now - lastCounter_)} * 1000;
  lastCounter_ = now;
  renderUntil(render_, player_, ring_, scratch_.data(), sampleRate_, volume_, ended_, elapsedUs_);
  return elapsedUs_;
}

std::uint32_t SilentMusic::readMusicPosition() {
  SyncEntry entry;
  // Before the first sub-chunk is heard, the position is 0.
  if (!ring_.heardAt(catchUp(), entry)) return 0;
  return entry.position;
}

std::uint32_t SilentMusic::readMusicLevel() { return ring_.levelAt(catchUp(), kLevelWindowUs); }

void SilentMusic::stopMusic() {
  // A song that never started has nothing to fade (the viewer quit during the start-up).
  if (playing_) fadeOutMusic(*this, sleeper_);
  // The fade runs first because it needs the player still loaded, and the module is unloaded after
  // it.
  playing_ = false;
  player_.unload();
}

}  // namespace marovel::music
