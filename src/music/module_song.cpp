// module_song.cpp: the song rendered in-process (the native build's song source).
#include "music/module_song.hpp"

#include <array>

namespace marovel::music {

// Each sub-chunk's time comes from the frames rendered so far, and the ring's entries from that
// sub-chunk are copied into the table. When onChunk returns false, rendering stops with kStore.
SongFailure renderWholeSong(ModulePlayer& player, int sampleRate, std::uint64_t maxFrames, RenderedSong& song,
                            const SongChunkSink& onChunk) {
  song.endPosition = player.endPosition();
  song.table.clear();
  // The estimated count of sub-chunks is padded by 16 so the table rarely grows while rendering.
  song.table.reserve(static_cast<std::size_t>(player.durationSeconds() * sampleRate / kSubChunkFrames) + 16);
  song.frames = 0;
  SyncRing ring;
  std::array<float, 2 * kSubChunkFrames> chunk{};
  bool ended = false;
  while (!ended) {
    // The limit is checked before each sub-chunk, so a song that never ends stops at maxFrames.
    if (song.frames >= maxFrames) return SongFailure::kTooLong;
    // For example, 44100 frames rendered at 44100 Hz give 1000000 us.
    const auto heardUs = static_cast<std::int64_t>(song.frames * 1000000 / static_cast<std::uint64_t>(sampleRate));
    const std::uint64_t before = ring.published();
    renderAndPublish(player, ring, chunk.data(), kSubChunkFrames, sampleRate, heardUs, kFullVolume, ended);
    // One entry is copied per sub-chunk, or two where the song ends.
    for (std::uint64_t n = before; n < ring.published(); ++n) {
      SyncEntry e;
      ring.read(n, e);
      song.table.push_back(e);
    }
    if (onChunk && !onChunk(chunk.data())) return SongFailure::kStore;
    song.frames += kSubChunkFrames;
  }
  return SongFailure::kNone;
}

namespace {

class ModuleSongSource final : public SongSource {
 public:
  SongFailure render(archive::ArchiveSystem& files, const char* fileName, int sampleRate, std::uint64_t maxFrames,
                     RenderedSong& song, const SongChunkSink& onChunk) override {
    ModulePlayer player;
    if (!player.loadFromArchive(files, fileName)) return SongFailure::kLoad;
    return renderWholeSong(player, sampleRate, maxFrames, song, onChunk);
  }
};

}  // namespace

SongSource& defaultSongSource() {
  // The function-local static gives every caller the same source.
  static ModuleSongSource source;
  return source;
}

}  // namespace marovel::music
