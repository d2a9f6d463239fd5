// level_meter.cpp: the meter image is rebuilt on every call: clear, border, one bar per slot
// (older bars darker), a white cursor on the newest entry, then a saturating add onto the frame.
#include "effects/level_meter.hpp"

#include <algorithm>
#include <cstring>

namespace marovel::effects {
namespace {

constexpr std::uint32_t kBorderColour = 0x0040404Fu;  // blue 79, green 64, red 64, spare 0
constexpr std::uint32_t kCursorColour = 0x00FFFFFFu;  // white, spare 0
constexpr std::int32_t kFreshBrightness = 200;
constexpr std::int32_t kBrightnessStep = 2;
constexpr std::uint32_t kLevelDivisor = 6;
constexpr std::uint32_t kMidRow = 34;  // bars grow up and down from this row

}  // namespace

void recordMusicLevel(LevelMeter& meter, std::uint32_t musicLevel) {
  meter.levelHistory[meter.levelHead % kLevelSlots] = musicLevel / kLevelDivisor;
  meter.levelHead = (meter.levelHead + 1) % kLevelSlots;
}

void drawLevelMeter(LevelMeter& meter, std::int32_t x0, std::int32_t y0, core::FrameBuffer& frame) {
  std::uint32_t* image = meter.levelMeterImage;
  auto at = [image](int column, int row) -> std::uint32_t& { return image[row * kMeterImageWidth + column]; };
  const std::uint32_t head = meter.levelHead % kLevelSlots;

  std::memset(image, 0, sizeof(std::uint32_t) * kMeterImageWidth * kMeterRows);

  // The top and bottom border lines run one column past the right border (to column 102).
  for (int column = 1; column <= 102; ++column) {
    at(column, 0) = kBorderColour;
    at(column, kMeterRows - 1) = kBorderColour;
  }
  for (int row = 0; row < kMeterRows; ++row) {
    at(0, row) = kBorderColour;
    at(kMeterWidth - 1, row) = kBorderColour;
  }

  // The slot written next holds the oldest entry; it starts its fade at full brightness.
  meter.levelBrightness[head] = kFreshBrightness;

  // Bars: a level above 34 does not fit the box and draws nothing. A level of 34 reaches row 68,
  // which is in the image but never added onto the frame.
  for (int i = 0; i < kLevelSlots; ++i) {
    const std::uint32_t level = meter.levelHistory[i];
    if (level <= kMidRow) {
      const std::uint32_t grey = static_cast<std::uint32_t>(meter.levelBrightness[i]) & 0xFF;
      const std::uint32_t colour = grey * 0x010101u;
      for (std::uint32_t row = kMidRow - level; row <= kMidRow + level; ++row) {
        std::uint32_t& pixel = at(i + 1, static_cast<int>(row));
        pixel = (pixel & 0xFF000000u) | colour;
      }
    }
    meter.levelBrightness[i] =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(meter.levelBrightness[i]) - kBrightnessStep);
  }

  // Cursor over the newest entry (rows 1..66 of column levelHead).
  for (int row = 1; row < kMeterRows - 1; ++row) at(static_cast<int>(head), row) = kCursorColour;

  // Saturating add of the colour bytes; the frame's spare byte is kept.
  for (int j = 0; j < kMeterRows; ++j) {
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(frame.row(y0 + j) + x0);
    const std::uint8_t* in = reinterpret_cast<const std::uint8_t*>(image + j * kMeterImageWidth);
    for (int k = 0; k < kMeterWidth * 4; ++k) {
      if ((k & 3) == 3) continue;
      out[k] = static_cast<std::uint8_t>(std::min(255, out[k] + in[k]));
    }
  }
}

}  // namespace marovel::effects
