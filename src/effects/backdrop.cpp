// backdrop.cpp: loading and composing scene G's backdrop.
#include "effects/backdrop.hpp"

#include <algorithm>
#include <cstring>

#include "assets/images.hpp"
#include "core/tables.hpp"
#include "draw/sprites.hpp"

namespace marovel::effects {
namespace {

constexpr std::uint32_t kGreetsColumnMask = kGreetsWidth - 1;  // column mod 4096 on the low bits
constexpr int kLowerBaseRow = 385;                             // text row 0 of the mirrored lower band
constexpr int kLowerLastColumn = 360;
constexpr int kUpperTopRow = 258;
constexpr int kUpperFirstColumn = 480;
constexpr int kTextOffset = 60;  // the lower band reads 60 columns ahead, the upper 60 behind

void setSpare(core::FrameBuffer& frame, int x, int y, std::uint8_t alpha) {
  frame.bytes()[(static_cast<std::size_t>(y) * core::kFrameWidth + x) * 4 + 3] = alpha;
}

}  // namespace

void loadBackdropImages(archive::ArchiveSystem& files, BackdropImages& images) {
  images.back01 = assets::loadImage(files, "back01.tga");
  images.clouds = assets::loadImage(files, "clouds.tga");
  images.greets = assets::loadImage(files, "greets.tga");
}

void composeBackdrop(const BackdropImages& images, core::FrameBuffer& frame, core::FrameBuffer& work,
                     std::int32_t scroll) {
  if (images.back01.size() < core::kBandBytes || images.clouds.size() < core::kBandBytes ||
      images.greets.size() < kGreetsBytes)
    return;
  std::memcpy(frame.bandBytes(), images.back01.data(), core::kBandBytes);
  // The clouds go into work with every spare byte cleared, in one pass.
  std::uint32_t* out = work.band();
  const std::uint8_t* clouds = images.clouds.data();
  for (std::size_t k = 0; k < core::kBandPixels; ++k) {
    std::uint32_t p;
    std::memcpy(&p, clouds + 4 * k, 4);
    out[k] = p & 0x00FFFFFFu;
  }

  const core::ShadeTable& shade = core::sharedShadeTable();
  const std::uint32_t base = static_cast<std::uint32_t>(scroll);
  for (int j = 0; j < kGreetsRows; ++j) {
    const std::uint8_t* strip = images.greets.data() + static_cast<std::size_t>(j) * kGreetsWidth;
    // Lower band, upside down: opaque up to column 105, fading out towards column 360.
    for (int x = 0; x <= kLowerLastColumn; ++x) {
      const std::uint32_t a = std::min(255, kLowerLastColumn - x);
      const std::uint8_t g = strip[(static_cast<std::uint32_t>(x + kTextOffset) + base) & kGreetsColumnMask];
      setSpare(work, x, kLowerBaseRow - j, shade.at(a, g));
    }
    // Upper band: fades in from column 480, reaching 159 at column 639.
    for (int x = kUpperFirstColumn; x < core::kFrameWidth; ++x) {
      const std::uint32_t a = static_cast<std::uint32_t>(x - kUpperFirstColumn);
      const std::uint8_t g = strip[(static_cast<std::uint32_t>(x - kTextOffset) + base) & kGreetsColumnMask];
      setSpare(work, x, kUpperTopRow + j, shade.at(a, g));
    }
  }

  // NOTE: columns 350..360 of the lower band and 480..489 of the upper stay unblended here; scene
  // G's twisted object blends the rectangle from column 350 to 489, rows 258 to 385.
  draw::blendAlphaRect(frame, work, 0, kLowerBaseRow - kGreetsRows + 1, 350, kGreetsRows);
  draw::blendAlphaRect(frame, work, 490, kUpperTopRow, 150, kGreetsRows);
}

}  // namespace marovel::effects
