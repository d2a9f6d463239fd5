// silent_music.cpp: rendering against the counter with no device.
#include "music/silent_music.hpp"

#include <cstdio>

#include "archive/file_access.hpp"
#include "music/live_music.hpp"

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
    startMs_ = static_cast<std::uint32_t>(player_.seekOrder(startOrder_) * 1000.0 + 0.5);
  }
  playing_ = true;
  lastCounter_ = counter_.now();
  elapsedUs_ = 0;
}

std::int64_t SilentMusic::catchUp() {
  if (!playing_) return -1;
  const std::uint32_t now = counter_.now();
  elapsedUs_ += std::int64_t{static_cast<std::uint32_t>(now - lastCounter_)} * 1000;
  lastCounter_ = now;
  // Render until the sub-chunk that is sounding now has been published.
  while (!ended_) {
    const std::int64_t nextUs = static_cast<std::int64_t>(renderedFrames_ * 1000000 / sampleRate_);
    if (nextUs > elapsedUs_) break;
    renderAndPublish(player_, ring_, scratch_.data(), kSubChunkFrames, sampleRate_, nextUs, volume_,
                     ended_);
    renderedFrames_ += kSubChunkFrames;
  }
  return elapsedUs_;
}

std::uint32_t SilentMusic::readMusicPosition() {
  SyncEntry entry;
  if (!ring_.heardAt(catchUp(), entry)) return 0;
  return entry.position;
}

std::uint32_t SilentMusic::readMusicLevel() { return ring_.levelAt(catchUp(), kLevelWindowUs); }

void SilentMusic::stopMusic() {
  fadeOutMusic(*this, sleeper_);
  playing_ = false;
  player_.unload();
}

}  // namespace marovel::music
