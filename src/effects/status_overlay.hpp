// status_overlay.hpp: the small overlay that ends every scene frame: a magnified 78x60 panel
// playing the low-colour animation "moo.dat" (10 frames a second from one minute into the music),
// disturbed by noise at cue frames and whenever no frame is due, with a dark band rolling down it,
// framed by a one-pixel trail of blinking dots. Keeps the animation, the panel and the counters.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/archive_system.hpp"
#include "core/frame_buffer.hpp"
#include "core/random.hpp"

namespace marovel::effects {

inline constexpr int kPanelWidth = 78;
inline constexpr int kPanelRows = 60;
inline constexpr int kPanelRowBytes = kPanelWidth * 4;           // 312
inline constexpr int kPanelBytes = kPanelRowBytes * kPanelRows;  // 18,720
inline constexpr int kMooFrameCount = 1699;
inline constexpr int kMooRowBytes = 117;                                                // 39 cells of 3 bytes
inline constexpr int kMooFrameBytes = kMooRowBytes * kPanelRows;                        // 7,020
inline constexpr std::size_t kMooBytes = std::size_t{kMooFrameBytes} * kMooFrameCount;  // 11,926,980
inline constexpr int kPanelLeft = 400;  // the magnified panel covers x 400..555
inline constexpr int kPanelTop = 100;   // and y 100..219
inline constexpr int kCueCount = 19;

// Animation frames around which the panel is disturbed (strength 6 at the frame, 4 and 2 beside).
inline constexpr std::int16_t cueFrames[kCueCount] = {0,   11,   262,  355,  479,  573,  670,  753,  816, 877,
                                                      957, 1029, 1084, 1211, 1384, 1442, 1557, 1613, 1699};

// What the overlay keeps for the whole run. A fresh instance is the start-up state: black panel,
// counters at 0, no animation loaded (loadMooFrames fills it).
struct StatusOverlay {
  // Up to 1699 frames of 7020 bytes, bottom row first: what "moo.dat" holds, the rest read as zeros.
  std::vector<std::uint8_t> mooFrames;
  bool mooLoaded = false;  // set by loadMooFrames (or a test): only then are frames decoded
  alignas(16) std::uint8_t statusPanel[kPanelBytes] = {};  // 78x60 pixels: blue, green, red, spare
  std::uint32_t blinkPhase = 0;                            // +1 per overlay call
  std::uint32_t dotIndex = 0;                              // trail position within the current call
};

// Reads "moo.dat" (11,926,980 bytes) through the archive layer and keeps what it holds. A short or
// missing file is warned about on stderr (naming it) and its missing frames decode as zeros, as if
// it had been padded to its full size.
void loadMooFrames(archive::ArchiveSystem& files, StatusOverlay& overlay);

// Draws the trail and the panel over frame. t is clockTicks(10) - 600, the animation frame due.
// Draws from random for every disturbance (4740 values each).
void drawStatusOverlay(StatusOverlay& overlay, core::RandomGenerator& random, core::FrameBuffer& frame,
                       std::int32_t t);

// Replaces the colour bytes of every panel pixel with animation frame f (0..1698); spare bytes stay.
// Bytes past the end of mooFrames read as zeros; nothing is decoded before the animation is loaded.
void decodeMooFrame(StatusOverlay& overlay, std::int32_t f);

// Darkens panel rows m - 12 .. m - 4 (m = t mod 96, clipped to the panel) to 3/4, all four bytes.
void darkenPanelBand(StatusOverlay& overlay, std::int32_t t);

// Rotates each panel row by a random whole number of pixels and mixes in one grey noise value per
// pixel with weight strength/32 (strength 1..7). Draws exactly 60 x (1 + 78) = 4740 values: each
// row's shift first, then one noise value per pixel, left to right.
void disturbPanel(StatusOverlay& overlay, core::RandomGenerator& random, std::int32_t strength);

// Shows the panel at twice its size at (400, 100): the scene at 3/4 plus half the panel on even
// rows and a quarter on odd rows. The frame's spare bytes keep their values.
void blendPanel(const StatusOverlay& overlay, core::FrameBuffer& frame);

// blendPanel byte by byte, the plain form the vector one is tested against.
void blendPanelReference(const StatusOverlay& overlay, core::FrameBuffer& frame);

}  // namespace marovel::effects
