// music_worker.cpp: the soundtrack's renderer in the page's music worker (marovel-music.js, a Web
// Worker with a wasm of its own), so that libopenmpt's work never shares the page's thread with
// the frames. The worker's script (music-worker.js) calls these functions: load the module, then
// render batch after batch a little ahead of what the audio worklet has played. Each batch's
// sub-chunks are noted as (stream time, order and row, level), the stream time being the
// microseconds from the song's first rendered frame; the page turns them into the moments they
// are heard.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "music/module_player.hpp"
#include "music/module_song.hpp"
#include "music/sync_ring.hpp"

namespace {

using namespace marovel;

constexpr std::size_t kBatchFrames = 4 * music::kSubChunkFrames;

music::ModulePlayer gPlayer;
music::SyncRing gNotes;          // timed in stream microseconds
std::uint64_t gNotesTaken = 0;   // entries of gNotes handed to the script so far
std::array<float, 2 * kBatchFrames> gBatch{};
std::string gReason;
std::uint32_t gStartPosition = 0;
double gStartMs = 0;
std::uint64_t gRenderedFrames = 0;
bool gEnded = false;
std::vector<double> gSong;       // the whole song's table for the page's verify mode, as triples
std::uint32_t gSongEnd = 0;

}  // namespace

extern "C" {

// Loads the module from `size` bytes and moves to the start of `order` (0: the beginning).
// 1 when it loaded; else 0, and marovel_worker_reason() says why.
EMSCRIPTEN_KEEPALIVE int marovel_worker_load(const std::uint8_t* bytes, int size, int order) {
  gReason.clear();
  if (size < 0 || !gPlayer.load(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(size)), gReason))
    return 0;
  gPlayer.setAmplify(music::kUnityAmplify);
  gStartMs = order > 0 ? gPlayer.seekOrder(order) * 1000.0 : 0.0;
  gStartPosition = gPlayer.position();
  gRenderedFrames = 0;
  gEnded = false;
  return 1;
}

// Why the last load failed.
EMSCRIPTEN_KEEPALIVE const char* marovel_worker_reason() { return gReason.c_str(); }

// The song time (ms) and the order and row of the moment the module was moved to.
EMSCRIPTEN_KEEPALIVE double marovel_worker_start_ms() { return gStartMs; }
EMSCRIPTEN_KEEPALIVE std::uint32_t marovel_worker_start_position() { return gStartPosition; }

// The stereo frames of one batch.
EMSCRIPTEN_KEEPALIVE int marovel_worker_batch_frames() { return static_cast<int>(kBatchFrames); }

// Renders the next batch at `volume` (0..100) and `rate` Hz into the buffer it returns (after the
// song's end, silence). Its sub-chunks are noted for marovel_worker_take_notes.
EMSCRIPTEN_KEEPALIVE float* marovel_worker_render(int volume, int rate) {
  if (rate <= 0) rate = music::kSampleRate;
  const auto streamUs = static_cast<std::int64_t>(gRenderedFrames * 1000000 / static_cast<std::uint64_t>(rate));
  music::renderAndPublish(gPlayer, gNotes, gBatch.data(), kBatchFrames, rate, streamUs, volume, gEnded);
  gRenderedFrames += kBatchFrames;
  return gBatch.data();
}

// 1 once the song's last audio has been rendered.
EMSCRIPTEN_KEEPALIVE int marovel_worker_ended() { return gEnded ? 1 : 0; }

// Copies up to `room` notes not taken yet into out as (stream us, position, level) triples;
// returns how many.
EMSCRIPTEN_KEEPALIVE int marovel_worker_take_notes(double* out, int room) {
  int n = 0;
  music::SyncEntry entry;
  while (n < room && gNotesTaken < gNotes.published() && gNotes.read(gNotesTaken, entry)) {
    out[3 * n] = static_cast<double>(entry.timeUs);
    out[3 * n + 1] = entry.position;
    out[3 * n + 2] = entry.level;
    ++gNotesTaken;
    ++n;
  }
  return n;
}

// The whole song for the page's verify mode: loads the module from `size` bytes and renders all
// of it at `rate` Hz, sub-chunk by sub-chunk at full volume, as a capture does, for at most
// maxSeconds. Returns how many (heard us, order and row, level) triples marovel_worker_song()
// holds, or -1 when the module did not load (marovel_worker_reason() says why) and -2 when the
// song did not end in time.
EMSCRIPTEN_KEEPALIVE int marovel_worker_render_song(const std::uint8_t* bytes, int size, int rate, int maxSeconds) {
  gReason.clear();
  gSong.clear();
  music::ModulePlayer player;
  if (size < 0 || rate <= 0 ||
      !player.load(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(size)), gReason))
    return -1;
  music::RenderedSong song;
  const auto limit = static_cast<std::uint64_t>(maxSeconds) * static_cast<std::uint64_t>(rate);
  if (music::renderWholeSong(player, rate, limit, song, {}) != music::SongFailure::kNone) return -2;
  gSongEnd = song.endPosition;
  gSong.reserve(3 * song.table.size());
  for (const music::SyncEntry& e : song.table) {
    gSong.push_back(static_cast<double>(e.timeUs));
    gSong.push_back(e.position);
    gSong.push_back(e.level);
  }
  return static_cast<int>(song.table.size());
}

EMSCRIPTEN_KEEPALIVE const double* marovel_worker_song() { return gSong.data(); }
EMSCRIPTEN_KEEPALIVE std::uint32_t marovel_worker_song_end() { return gSongEnd; }

}  // extern "C"
