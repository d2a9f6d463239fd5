// web_music.cpp: the music worker's start, and the heard-position lookup.
#include "platform/web/web_music.hpp"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "archive/file_access.hpp"
#include "music/start_failures.hpp"
#include "platform/web/page_clock.hpp"

// The page's audio side lives in page.js (Module.marovelAudio).
EM_JS(int, marovel_audio_is_open, (), { return Module.marovelAudio.isOpen() ? 1 : 0; });
EM_JS(int, marovel_audio_rate, (), { return Module.marovelAudio.sampleRate(); });
EM_JS(void, marovel_audio_load, (const std::uint8_t* bytes, int size, int order, int leadMs),
      { Module.marovelAudio.load(HEAPU8.slice(bytes, bytes + size), order, leadMs); });
EM_JS(int, marovel_audio_load_state, (), { return Module.marovelAudio.loadState(); });
EM_JS(void, marovel_audio_load_reason, (char* out, int room),
      { stringToUTF8(Module.marovelAudio.loadReply.reason, out, room); });
EM_JS(double, marovel_audio_load_start_ms, (), { return Module.marovelAudio.loadReply.startMs; });
EM_JS(double, marovel_audio_load_start_position, (), { return Module.marovelAudio.loadReply.startPosition; });
EM_JS(double, marovel_audio_start, (int leadFrames), { return Module.marovelAudio.start(leadFrames); });
EM_JS(double, marovel_audio_heard_us, (double frame), { return Module.marovelAudio.heardUs(frame); });
EM_JS(void, marovel_audio_volume, (int volume), { Module.marovelAudio.volume(volume); });
EM_JS(int, marovel_audio_take_notes, (double* out, int room),
      { return Module.marovelAudio.takeNotes(out, room); });
EM_JS(void, marovel_audio_close, (), { Module.marovelAudio.close(); });
// With the page's ?stats, the music's work on the page's thread goes into its frame rows.
EM_JS(void, marovel_audio_note_music_ms, (double ms), {
  if (Module.marovelStats) Module.marovelStats.musicMs += ms;
});

namespace marovel::web {

namespace {

// How far the worker renders ahead of what the worklet has played: long enough for a worker that
// a busy machine keeps waiting now and then. Volume changes are heard this much later.
constexpr std::uint32_t kLeadMs = 300;
constexpr std::int64_t kStartLeadMs = 60;     // the first frame sounds this long after playMusic
constexpr std::uint32_t kAnswerPollMs = 5;    // how often start-up looks for the worker's answer
constexpr std::uint32_t kAnswerWaitMs = 30000;  // a worker that never answers fails the music
constexpr int kNoteRoom = 64;                 // notes taken from the page at a time

}  // namespace

WebMusic::WebMusic(archive::ArchiveSystem& files, core::Sleeper& sleeper) : files_(files), sleeper_(sleeper) {}

WebMusic::~WebMusic() {
  if (playing_) marovel_audio_close();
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
  {
    const archive::WholeFile file = archive::loadWholeFile(files_, fileName);
    marovel_audio_load(file.bytes.data(), static_cast<int>(file.bytes.size()), startOrder_, static_cast<int>(kLeadMs));
  }
  int state = -1;
  for (std::uint32_t waited = 0; (state = marovel_audio_load_state()) < 0 && waited < kAnswerWaitMs;
       waited += kAnswerPollMs)
    sleeper_.sleepMilliseconds(kAnswerPollMs);
  if (state != 1) {
    std::array<char, 256> reason{};
    if (state == 0)
      marovel_audio_load_reason(reason.data(), static_cast<int>(reason.size()));
    else
      std::snprintf(reason.data(), reason.size(), "the page's music worker did not answer");
    std::fprintf(stderr, "marovel: %s: %s\n", fileName, reason.data());
    return {false, music::kLoadFailure};
  }
  startMs_ = static_cast<std::uint32_t>(marovel_audio_load_start_ms() + 0.5);
  startPosition_ = static_cast<std::uint32_t>(marovel_audio_load_start_position());
  lastOrder_ = startPosition_ & 0xFFFFu;
  loaded_ = true;
  setMusicVolume(music::kFullVolume);
  return {};
}

void WebMusic::setMusicVolume(std::uint32_t volume) {
  volume_ = static_cast<int>(volume & 0xFFFFu);
  if (loaded_) marovel_audio_volume(volume_);
}

void WebMusic::playMusic() {
  if (!loaded_) return;
  const auto lead = static_cast<int>(kStartLeadMs * sampleRate_ / 1000);
  startFrame_ = static_cast<std::int64_t>(marovel_audio_start(lead));
  lastPublishedUs_ = 0;
  playing_ = true;
}

void WebMusic::takeNotes() {
  if (!playing_) return;
  const double began = emscripten_get_now();
  std::array<double, 3 * kNoteRoom> notes{};
  // One reading of the output's timing serves every note taken now (stream time t is heard at the
  // moment stream frame 0 is heard, plus t); most calls find no notes and need none.
  std::int64_t startHeardUs = 0;
  bool timed = false;
  int n;
  while ((n = marovel_audio_take_notes(notes.data(), kNoteRoom)) > 0) {
    if (!timed) {
      startHeardUs = static_cast<std::int64_t>(marovel_audio_heard_us(static_cast<double>(startFrame_)));
      timed = true;
    }
    for (int i = 0; i < n; ++i) {
      const std::int64_t heard = std::max(startHeardUs + static_cast<std::int64_t>(notes[3 * i]), lastPublishedUs_);
      ring_.publish({heard, static_cast<std::uint32_t>(notes[3 * i + 1]), static_cast<std::uint32_t>(notes[3 * i + 2])});
      lastPublishedUs_ = heard;
    }
  }
  marovel_audio_note_music_ms(emscripten_get_now() - began);
}

std::uint32_t WebMusic::readMusicPosition() {
  takeNotes();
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
  takeNotes();
  return ring_.levelAt(pageMicros(), music::kLevelWindowUs);
}

void WebMusic::stopMusic() {
  // The worker keeps rendering through the fade's sleeps, at the falling volume; the last steps,
  // rendered ahead, are heard before the output closes.
  music::fadeOutMusic(*this, sleeper_);
  sleeper_.sleepMilliseconds(kLeadMs);
  playing_ = false;
  loaded_ = false;
  marovel_audio_close();
}

}  // namespace marovel::web
