// level_meter.hpp: the music level history (one entry per scene C frame, a ring of 100) and the
// small oscilloscope-like meter drawn from it into a private image and added onto a frame.
#pragma once

#include <cstdint>

#include "core/frame_buffer.hpp"

namespace marovel::effects {

inline constexpr int kLevelSlots = 100;
inline constexpr int kMeterImageWidth = 256;
inline constexpr int kMeterImageRows = 128;
inline constexpr int kMeterWidth = 102;  // columns 0..101 of the image reach the frame
inline constexpr int kMeterRows = 68;    // rows 0..67 of the image reach the frame

// Everything the meter keeps from one frame to the next. A fresh instance is the start-up state:
// all zero. 132 KB, so owners keep it on the heap.
struct LevelMeter {
  std::uint32_t levelHistory[kLevelSlots] = {};    // music level div 6
  std::int32_t levelBrightness[kLevelSlots] = {};  // bar grey; only the low byte is shown
  std::uint32_t levelHead = 0;                     // slot written next (0..99)
  alignas(64) std::uint32_t levelMeterImage[kMeterImageWidth * kMeterImageRows] = {};
};

// Stores one fresh reading of the music level (the caller passes readMusicLevel()) and advances
// the head.
void recordMusicLevel(LevelMeter& meter, std::uint32_t musicLevel);

// Draws the meter into its image and adds its 102x68 pixels onto frame with the top-left corner
// at (x0, y0), saturating each colour byte; the frame's spare bytes are kept. The caller keeps
// the rectangle inside the frame.
void drawLevelMeter(LevelMeter& meter, std::int32_t x0, std::int32_t y0, core::FrameBuffer& frame);

}  // namespace marovel::effects
