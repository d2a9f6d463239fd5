// module_player.hpp: one tracker module rendered by libopenmpt, and the sub-chunk renderer that
// publishes what will be heard into a SyncRing.
//
// Gain: the module plays at the level it was mixed for. The amplification of 80 that start-up
// asks for is libopenmpt's unity gain (0 millibel); other amplifications scale from there,
// 20 * log10(amplify / 80) dB. The global music volume (0..100) multiplies the samples linearly,
// volume / 100, so 100 is unity and the fade-out's steps lower the level evenly.
//
// Level: the peak absolute sample of a sub-chunk over both channels after the volume, full scale
// (1.0) reading 255 and anything louder held at 255; -6 dBFS reads about 128.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "music/sync_ring.hpp"

namespace marovel::archive {
struct ArchiveSystem;
}

namespace openmpt {
class module;
}

namespace marovel::music {

inline constexpr int kSampleRate = 44100;
inline constexpr std::size_t kSubChunkFrames = 256;    // about 5.8 ms at 44.1 kHz
inline constexpr std::int64_t kLevelWindowUs = 20000;  // the level looks back 20 ms
inline constexpr int kUnityAmplify = 80;
inline constexpr int kFullVolume = 100;
inline constexpr std::uint32_t kLastOrder = 31;

// libopenmpt's master gain in millibel for an amplification level (0 at 80; 1 and up).
std::int32_t amplifyToMillibel(int amplify);

// A peak amplitude (1.0 = full scale) as a level 0..255.
std::uint32_t peakToLevel(float peak);

class ModulePlayer {
 public:
  ModulePlayer();
  ~ModulePlayer();
  ModulePlayer(const ModulePlayer&) = delete;
  ModulePlayer& operator=(const ModulePlayer&) = delete;

  // Loads a module of any format libopenmpt reads from memory (it keeps its own copy), set to
  // stop at the song's end. False with a reason when the bytes are not a module.
  bool load(std::span<const std::uint8_t> bytes, std::string& reason);
  // Loads the module file `fileName` through the archive at unity amplification (the bytes are
  // freed once libopenmpt has its copy). False, with the file and the reason on stderr, when it
  // is not a module.
  bool loadFromArchive(archive::ArchiveSystem& files, const char* fileName);
  bool loaded() const { return module_ != nullptr; }
  void unload();

  // Sets the amplification (see the banner).
  void setAmplify(int amplify);

  // Renders up to frames stereo frames of 32-bit float, interleaved; fewer (0 at the end) once
  // the song has ended.
  std::size_t render(float* stereo, std::size_t frames, int sampleRate);

  // Order (low 16 bits) and row (high 16 bits) of the next frame to be rendered.
  std::uint32_t position() const;

  // The position reported once the song's last audio has been heard: an order past the last one
  // the schedule knows, so the presentation ends even for a module shorter than 32 orders.
  std::uint32_t endPosition() const { return endPosition_; }

  // Moves playback to the start of an order (for callers that start part-way); returns the song
  // time of that moment in seconds (0 without a module).
  double seekOrder(std::int32_t order);

  // Length of the song in seconds, as libopenmpt estimates it.
  double durationSeconds() const;

 private:
  std::unique_ptr<openmpt::module> module_;
  std::uint32_t endPosition_ = kLastOrder + 1;
};

// Renders one device buffer in sub-chunks and publishes each into ring. Frames are stereo float,
// interleaved. firstHeardUs is when the buffer's first frame reaches the listener; volume is the
// global music volume (0..100). Frames after the song's end are silence; the moment the last
// audio ends is published with the player's end position. Returns true while the song plays.
bool renderAndPublish(ModulePlayer& player, SyncRing& ring, float* stereo, std::size_t frames, int sampleRate,
                      std::int64_t firstHeardUs, int volume, bool& ended);

// Rendering where no device pulls the sound, against a clock: silent play, and live play once its
// device has gone. Sub-chunk k is heard at startUs + k * 256 frames at the rate, computed from the
// frame count each time so that nothing drifts.
struct ClockedRender {
  std::int64_t startUs = 0;          // when the first sub-chunk rendered this way is heard
  std::uint64_t renderedFrames = 0;  // frames rendered this way so far
};

// Renders and publishes sub-chunks until the one sounding at nowUs is published, or the song has
// ended. scratch holds 2 * kSubChunkFrames floats; what is rendered is dropped.
void renderUntil(ClockedRender& clocked, ModulePlayer& player, SyncRing& ring, float* scratch, int sampleRate,
                 int volume, bool& ended, std::int64_t nowUs);

}  // namespace marovel::music
