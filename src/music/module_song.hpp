// module_song.hpp: the whole song rendered with the module player, in-process: the native
// program's song source, and what the page's music worker runs when the page asks for the song.
#pragma once

#include "music/module_player.hpp"
#include "music/song_source.hpp"

namespace marovel::music {

// Renders player's song from where it stands, sub-chunk by sub-chunk, exactly as the audio
// callback renders it, until its end or maxFrames (then kTooLong).
SongFailure renderWholeSong(ModulePlayer& player, int sampleRate, std::uint64_t maxFrames, RenderedSong& song,
                            const SongChunkSink& onChunk);

}  // namespace marovel::music
