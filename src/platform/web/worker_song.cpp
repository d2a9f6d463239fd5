// worker_song.cpp: the page's song source. The page's program links no module player: the music
// worker renders the whole song (marovel_worker_render_song, the same rendering the native build
// runs in-process) and sends back its table, which start-up waits for here, sleeping between
// looks so the page stays responsive. The page keeps no rendered sound (it writes no WAV).
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archive/file_access.hpp"
#include "music/song_source.hpp"

namespace {

// The page's side lives in page.js (Module.marovelSong).
EM_JS(void, marovel_song_request, (const std::uint8_t* bytes, int size, int rate, int maxSeconds),
      { Module.marovelSong.request(HEAPU8.slice(bytes, bytes + size), rate, maxSeconds); });
EM_JS(int, marovel_song_state, (), { return Module.marovelSong.state(); });
EM_JS(void, marovel_song_reason, (char* out, int room), { stringToUTF8(Module.marovelSong.reason(), out, room); });
EM_JS(void, marovel_song_take, (double* out), { Module.marovelSong.take(out); });
EM_JS(double, marovel_song_end, (), { return Module.marovelSong.end(); });

constexpr int kPollMs = 5;
constexpr int kWaitMs = 600000;  // a worker that never answers fails the music (a whole song takes seconds)

class WorkerSongSource final : public marovel::music::SongSource {
 public:
  marovel::music::SongFailure render(marovel::archive::ArchiveSystem& files, const char* fileName, int sampleRate,
                                     std::uint64_t maxFrames, marovel::music::RenderedSong& song,
                                     const marovel::music::SongChunkSink& onChunk) override {
    using marovel::music::SongFailure;
    if (onChunk) {
      std::fprintf(stderr, "marovel: the page keeps no rendered sound\n");
      return SongFailure::kStore;
    }
    {
      const marovel::archive::WholeFile file = marovel::archive::loadWholeFile(files, fileName);
      const auto maxSeconds = static_cast<int>(maxFrames / static_cast<std::uint64_t>(sampleRate));
      marovel_song_request(file.bytes.data(), static_cast<int>(file.bytes.size()), sampleRate, maxSeconds);
    }
    int state = -1;
    for (int waited = 0; (state = marovel_song_state()) == -1 && waited < kWaitMs; waited += kPollMs)
      emscripten_sleep(kPollMs);
    if (state < 0) {
      char reason[256] = "the page's music worker did not answer";
      if (state == -2) marovel_song_reason(reason, static_cast<int>(sizeof reason));
      std::fprintf(stderr, "marovel: %s: %s\n", fileName, reason);
      return SongFailure::kLoad;
    }
    song.endPosition = static_cast<std::uint32_t>(marovel_song_end());
    std::vector<double> triples(3 * static_cast<std::size_t>(state));
    marovel_song_take(triples.data());  // the page lets go of the table and the worker here
    song.table.clear();
    song.table.reserve(static_cast<std::size_t>(state));
    for (std::size_t i = 0; i < triples.size(); i += 3) {
      marovel::music::SyncEntry e;
      e.timeUs = static_cast<std::int64_t>(triples[i]);
      e.position = static_cast<std::uint32_t>(triples[i + 1]);
      e.level = static_cast<std::uint32_t>(triples[i + 2]);
      song.table.push_back(e);
    }
    song.frames = 0;  // no samples are kept
    return SongFailure::kNone;
  }
};

}  // namespace

namespace marovel::music {

SongSource& defaultSongSource() {
  static WorkerSongSource source;
  return source;
}

}  // namespace marovel::music
