// status_animation.hpp: "moo.dat", the 1699-frame animation of the status panel: 78 x 60 pixels,
// 4 bits per channel, rows stored bottom first, two pixels in every three bytes. The scenes it
// plays between the panel's cue frames are a turning gear, a wire object and a scope, with a
// message scrolling underneath.
#pragma once

#include <cstdint>
#include <vector>

namespace marovel::forge {

inline constexpr int kMooWidth = 78;
inline constexpr int kMooHeight = 60;
inline constexpr int kMooFrames = 1699;
inline constexpr std::size_t kMooFrameBytes = 7020;
inline constexpr std::size_t kMooBytes = kMooFrameBytes * kMooFrames;  // 11,926,980

// The frames at which the overlay disturbs the panel; the animation changes scene there.
extern const int kMooCueFrames[19];

// One frame as 78 x 60 pixels of three 4-bit values (red, green, blue), row 0 on top.
struct MooFrame {
  std::uint8_t rgb[kMooHeight][kMooWidth][3];
};

// Packs one frame into its 7020 stored bytes (appended to out).
void packMooFrame(const MooFrame& frame, std::vector<std::uint8_t>& out);

// The whole file.
std::vector<std::uint8_t> makeStatusAnimation();

}  // namespace marovel::forge
