// song_source.hpp: where capture and the page's verify mode get the whole song from. Both render
// the song once, up front, in the 256-frame sub-chunks and through the same publisher as live
// play, at full volume; what they keep is the table of published sub-chunks (when each is heard,
// its order and row, its peak) and, for a capture's sound, the samples.
//
// The native program renders it in-process with the module player (module_song.cpp). The page's
// program has no module player of its own: its music worker renders the song and sends the table
// back (platform/web/worker_song.cpp), so libopenmpt ships once, in the worker.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "archive/archive_system.hpp"
#include "music/sync_ring.hpp"

namespace marovel::music {

struct RenderedSong {
  std::vector<SyncEntry> table;     // every published sub-chunk, the song's end included
  std::uint32_t endPosition = 0;    // the position the song's end is published with
  std::uint64_t frames = 0;         // sample frames rendered
};

enum class SongFailure {
  kNone,
  kLoad,       // the module cannot be read (the reason is on stderr)
  kTooLong,    // the song does not end within the frames allowed
  kStore,      // onChunk refused a sub-chunk (it says why)
};

// The samples of one sub-chunk: 2 * kSubChunkFrames floats, interleaved stereo. False stops the
// rendering with SongFailure::kStore.
using SongChunkSink = std::function<bool(const float* stereo)>;

class SongSource {
 public:
  virtual ~SongSource() = default;
  // Renders the whole song of fileName (read from files) at sampleRate, at most maxFrames sample
  // frames, into song; each sub-chunk's samples go to onChunk when it is given.
  virtual SongFailure render(archive::ArchiveSystem& files, const char* fileName, int sampleRate,
                             std::uint64_t maxFrames, RenderedSong& song, const SongChunkSink& onChunk) = 0;
};

// This build's source: in-process natively, the music worker in the page.
SongSource& defaultSongSource();

}  // namespace marovel::music
