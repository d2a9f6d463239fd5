// web_music.cpp: rendering ahead into the AudioWorklet and the heard-position lookup.
#include "platform/web/web_music.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "music/start_failures.hpp"
#include "platform/web/page_clock.hpp"

// The page's audio side lives in page.js (Module.marovelAudio).
EM_JS(int, marovel_audio_is_open, (), { return Module.marovelAudio.isOpen() ? 1 : 0; });
EM_JS(int, marovel_audio_rate, (), { return Module.marovelAudio.sampleRate(); });
EM_JS(double, marovel_audio_start, (int leadFrames), { return Module.marovelAudio.start(leadFrames); });
EM_JS(double, marovel_audio_now_frame, (), { return Module.marovelAudio.nowFrame(); });
EM_JS(double, marovel_audio_heard_us, (double frame), { return Module.marovelAudio.heardUs(frame); });
EM_JS(void, marovel_audio_post, (const float* stereo, int frames, double at),
      { Module.marovelAudio.post(HEAPF32.subarray(stereo >> 2, (stereo >> 2) + 2 * frames), at); });
EM_JS(void, marovel_audio_close, (), { Module.marovelAudio.close(); });

namespace marovel::web {

namespace {

constexpr std::int64_t kLeadMs = 120;      // rendered ahead of the present
constexpr std::int64_t kStartLeadMs = 60;  // the first frame sounds this long after playMusic
WebMusic* gCurrent = nullptr;              // the music the page's timer feeds

}  // namespace

WebMusic::WebMusic(archive::ArchiveSystem& files, core::Sleeper& sleeper)
    : files_(files), sleeper_(sleeper) {}

WebMusic::~WebMusic() {
  if (gCurrent == this) gCurrent = nullptr;
}

// The page has one output, its audio context, which the page opened (or failed to) before the
// program started; the survey counts it without touching it.
int WebMusic::surveyAudioDevices() { return marovel_audio_is_open(); }

core::MusicStartResult WebMusic::initMusic(int frequency, const char* fileName) {
  if (!marovel_audio_is_open()) return {false, music::kInitFailure};
  // The page asked its context for `frequency`; a browser that could not honour it renders at
  // the context's own rate.
  sampleRate_ = marovel_audio_rate();
  if (sampleRate_ <= 0) sampleRate_ = frequency;
  if (!player_.loadFromArchive(files_, fileName)) return {false, music::kLoadFailure};
  setMusicVolume(music::kFullVolume);
  return {};
}

void WebMusic::playMusic() {
  if (startOrder_ > 0 && player_.loaded()) {
    startMs_ = static_cast<std::uint32_t>(player_.seekOrder(startOrder_) * 1000.0 + 0.5);
    startPosition_ = player_.position();
    lastOrder_ = startPosition_ & 0xFFFFu;
  }
  const auto lead = static_cast<int>(kStartLeadMs * sampleRate_ / 1000);
  startFrame_ = static_cast<std::int64_t>(marovel_audio_start(lead));
  renderedFrames_ = 0;
  nextHeardUs_ = 0;
  playing_ = true;
  gCurrent = this;
  pump();
}

void WebMusic::pump() {
  if (!playing_ || ended_) return;
  const auto now = static_cast<std::int64_t>(marovel_audio_now_frame());
  const std::int64_t wanted = now + kLeadMs * sampleRate_ / 1000 - startFrame_;
  while (renderedFrames_ < wanted && !ended_) {
    const std::int64_t at = startFrame_ + renderedFrames_;
    // Batches follow one another: a later batch never starts before the one before it ends.
    const auto heard =
        std::max(static_cast<std::int64_t>(marovel_audio_heard_us(static_cast<double>(at))), nextHeardUs_);
    music::renderAndPublish(player_, ring_, batch_.data(), kBatchFrames, sampleRate_, heard, volume_, ended_);
    marovel_audio_post(batch_.data(), static_cast<int>(kBatchFrames), static_cast<double>(renderedFrames_));
    renderedFrames_ += static_cast<std::int64_t>(kBatchFrames);
    nextHeardUs_ = heard + static_cast<std::int64_t>(kBatchFrames) * 1000000 / sampleRate_;
  }
}

std::uint32_t WebMusic::readMusicPosition() {
  pump();
  const std::int64_t now = pageMicros();
  music::SyncEntry entry;
  if (!ring_.heardAt(now, entry)) return startPosition_;
  const int changes = stats_.changes;
  const double lateBefore = stats_.totalLateMs;
  music::noteOrderSeen(ring_, now, entry, lastOrder_, stats_);
  // The page's live check follows the show and its sync by these lines.
  if (stats_.changes != changes) {
    std::printf("marovel order %u\n", lastOrder_);
    std::printf("marovel-sync %u %.2f\n", lastOrder_, stats_.totalLateMs - lateBefore);
  }
  return entry.position;
}

std::uint32_t WebMusic::readMusicLevel() {
  pump();
  return ring_.levelAt(pageMicros(), music::kLevelWindowUs);
}

void WebMusic::stopMusic() {
  // The page's timer keeps rendering through the fade's sleeps, at the falling volume.
  music::fadeOutMusic(*this, sleeper_);
  playing_ = false;
  gCurrent = nullptr;
  marovel_audio_close();
  player_.unload();
}

}  // namespace marovel::web

// The page's timer: keeps the worklet fed while the main loop waits for a frame or sleeps.
extern "C" EMSCRIPTEN_KEEPALIVE void marovel_pump_audio() {
  if (marovel::web::gCurrent) marovel::web::gCurrent->pump();
}
