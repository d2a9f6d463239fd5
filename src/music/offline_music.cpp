// offline_music.cpp: rendering the whole song up front and answering from the table.
#include "music/offline_music.hpp"

#include <algorithm>
#include <array>

#include "archive/file_access.hpp"
#include "core/portable_math.hpp"
#include "music/song_source.hpp"
#include "music/start_failures.hpp"

namespace marovel::music {

namespace {

constexpr std::size_t kReadChunkFrames = 4096;

std::int16_t toPcm16(float sample) {
  const std::int64_t v = core::pmath::lround(static_cast<double>(sample) * 32767.0);
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

}  // namespace

OfflineMusic::OfflineMusic(archive::ArchiveSystem& files, core::MillisecondCounter& counter,
                           core::Sleeper& sleeper, OfflineRange range, bool keepSound)
    : files_(files), counter_(counter), sleeper_(sleeper), range_(range), keepSound_(keepSound) {}

OfflineMusic::~OfflineMusic() {
  if (samples_) std::fclose(samples_);
}

core::MusicStartResult OfflineMusic::initMusic(int frequency, const char* fileName) {
  sampleRate_ = frequency;
  if (keepSound_ && !(samples_ = std::tmpfile())) {
    std::fprintf(stderr, "marovel: no temporary file for the rendered sound\n");
    return {false, kInitFailure};
  }

  // The whole song, sub-chunk by sub-chunk, exactly as the audio callback renders it.
  RenderedSong song;
  const SongChunkSink store = [this](const float* stereo) {
    if (std::fwrite(stereo, sizeof(float), 2 * kSubChunkFrames, samples_) == 2 * kSubChunkFrames) return true;
    std::fprintf(stderr, "marovel: cannot store the rendered sound\n");
    return false;
  };
  const SongFailure failure =
      defaultSongSource().render(files_, fileName, sampleRate_, kMaxOfflineSeconds * static_cast<std::uint64_t>(sampleRate_),
                                 song, samples_ ? store : SongChunkSink{});
  switch (failure) {
    case SongFailure::kNone: break;
    case SongFailure::kLoad: return {false, kLoadFailure};
    case SongFailure::kTooLong:
      std::fprintf(stderr, "marovel: %s: the song does not end within %llu seconds\n", fileName,
                   static_cast<unsigned long long>(kMaxOfflineSeconds));
      return {false, kLoadFailure};
    case SongFailure::kStore: return {false, kInitFailure};
  }
  table_ = std::move(song.table);
  endPosition_ = song.endPosition;
  songFrames_ = song.frames;
  if (table_.empty()) {
    std::fprintf(stderr, "marovel: %s: the song has no sound\n", fileName);
    return {false, kLoadFailure};
  }

  // Where the captured part starts and ends.
  std::size_t first = 0;
  if (range_.fromOrder >= 0) {
    while (first < table_.size() &&
           (table_[first].position & 0xFFFFu) != static_cast<std::uint32_t>(range_.fromOrder))
      ++first;
    if (first == table_.size()) {
      std::fprintf(stderr, "marovel: %s: the song never plays order %d\n", fileName, range_.fromOrder);
      return {false, kLoadFailure};
    }
  }
  // Rounded up, so the first frame already hears order fromOrder.
  startMs_ = static_cast<std::uint32_t>((table_[first].timeUs + 999) / 1000);
  endUs_ = table_.back().timeUs;
  if (range_.toOrder >= 0) {
    for (std::size_t i = first; i < table_.size(); ++i) {
      if ((table_[i].position & 0xFFFFu) > static_cast<std::uint32_t>(range_.toOrder)) {
        endUs_ = table_[i].timeUs;
        break;
      }
    }
  }
  fade_.reserve(64);
  return {};
}

void OfflineMusic::playMusic() {
  playing_ = true;
  startCounter_ = counter_.now();
  cursor_ = 0;
  volume_ = kFullVolume;
  fade_.clear();
}

std::int64_t OfflineMusic::songUs() const {
  const std::uint32_t since = playing_ ? counter_.now() - startCounter_ : 0;
  return (std::int64_t{startMs_} + since) * 1000;
}

void OfflineMusic::feed(std::int64_t nowUs) {
  while (cursor_ < table_.size() && table_[cursor_].timeUs <= nowUs) heard_.publish(table_[cursor_++]);
}

std::uint32_t OfflineMusic::seenPosition(const SyncEntry& entry) const {
  // Past the excerpt's last order the song is over, as far as the main loop is concerned.
  if (range_.toOrder >= 0 && (entry.position & 0xFFFFu) > static_cast<std::uint32_t>(range_.toOrder))
    return endPosition_;
  return entry.position;
}

std::uint32_t OfflineMusic::readMusicPosition() {
  const std::int64_t now = songUs();
  feed(now);
  SyncEntry entry;
  if (!heard_.heardAt(now, entry)) return 0;
  return seenPosition(entry);
}

std::size_t OfflineMusic::entryAt(std::int64_t nowUs) const {
  // NOTE: the newest entry whose time has come, as SyncRing::heardAt answers once feed has
  // published everything up to nowUs.
  const auto after = std::upper_bound(table_.begin(), table_.end(), nowUs,
                                      [](std::int64_t t, const SyncEntry& e) { return t < e.timeUs; });
  return after == table_.begin() ? table_.size() : static_cast<std::size_t>(after - table_.begin()) - 1;
}

std::uint32_t OfflineMusic::positionAt(std::uint32_t elapsedMs) const {
  const std::size_t i = entryAt((std::int64_t{startMs_} + elapsedMs) * 1000);
  return i < table_.size() ? seenPosition(table_[i]) : 0;
}

std::optional<std::uint32_t> OfflineMusic::nextPositionChange(std::uint32_t elapsedMs) const {
  const std::size_t heard = entryAt((std::int64_t{startMs_} + elapsedMs) * 1000);
  const std::uint32_t now = heard < table_.size() ? seenPosition(table_[heard]) : 0;
  for (std::size_t i = heard < table_.size() ? heard + 1 : 0; i < table_.size(); ++i) {
    if (seenPosition(table_[i]) == now) continue;
    // The first whole millisecond of the capture's clock at which this entry is heard: after
    // elapsedMs, since the entry's time had not come then.
    return static_cast<std::uint32_t>((table_[i].timeUs + 999) / 1000 - startMs_);
  }
  return std::nullopt;
}

std::uint32_t OfflineMusic::readMusicLevel() {
  const std::int64_t now = songUs();
  feed(now);
  return heard_.levelAt(now, kLevelWindowUs);
}

void OfflineMusic::setMusicVolume(std::uint32_t volume) {
  volume_ = static_cast<int>(volume);
  if (playing_) fade_.push_back({songUs(), volume_});
}

void OfflineMusic::stopMusic() {
  // A song that never started has nothing to fade (the capture was stopped during the start-up).
  if (playing_) fadeOutMusic(*this, sleeper_);
  // The output rate's frames from the start to the moment the music was released.
  const auto rate = static_cast<std::uint64_t>(sampleRate_);
  startFrame_ = std::uint64_t{startMs_} * rate / 1000;
  stopFrame_ = static_cast<std::uint64_t>(songUs()) * rate / 1000000;
  playing_ = false;
}

bool OfflineMusic::readHeardSound(std::uint64_t first, std::size_t count, std::int16_t* stereo) {
  std::array<float, 2 * kReadChunkFrames> buffer;
  const auto rate = static_cast<std::uint64_t>(sampleRate_);
  std::uint64_t frame = startFrame_ + first;
  while (count > 0) {
    const std::size_t n = std::min(count, kReadChunkFrames);
    // Frames past the rendered song (the fade after the song's end) are silence.
    std::size_t stored = 0;
    if (samples_ && frame < songFrames_) {
      stored = static_cast<std::size_t>(std::min<std::uint64_t>(n, songFrames_ - frame));
      if (fseeko(samples_, static_cast<off_t>(frame * 2 * sizeof(float)), SEEK_SET) != 0 ||
          std::fread(buffer.data(), 2 * sizeof(float), stored, samples_) != stored)
        return false;
    }
    std::fill(buffer.begin() + 2 * stored, buffer.begin() + 2 * n, 0.0f);
    // The volume of the last fade step heard by each frame (full volume before the fade).
    std::size_t step = 0;
    int volume = kFullVolume;
    for (std::size_t i = 0; i < n; ++i) {
      const auto us = static_cast<std::int64_t>((frame + i) * 1000000 / rate);
      while (step < fade_.size() && fade_[step].timeUs <= us) volume = fade_[step++].volume;
      const float gain = static_cast<float>(std::clamp(volume, 0, kFullVolume)) / kFullVolume;
      stereo[2 * i] = toPcm16(buffer[2 * i] * gain);
      stereo[2 * i + 1] = toPcm16(buffer[2 * i + 1] * gain);
    }
    stereo += 2 * n;
    frame += n;
    count -= n;
  }
  return true;
}

}  // namespace marovel::music
