// blur.cpp: the 3x3 box filter. All sums and divisions are unsigned integer arithmetic.
#include "draw/blur.hpp"

#include <algorithm>
#include <cstddef>

namespace marovel::draw {

namespace {

constexpr std::uint32_t kSpareMask = 0xFF000000u;

}  // namespace

void blurRect(std::uint32_t w, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
              const std::uint32_t* src, std::uint32_t* dst) {
  if (x1 - x0 < 10 || y1 - y0 < 8) return;
  const std::ptrdiff_t stride = w;
  // In order, one pixel at a time: when src is dst, the sums must see the pixels already written.
  for (std::int32_t y = y0 + 4; y <= y1 - 4; ++y) {
    for (std::int32_t x = x0 + 3; x <= x1 - 7; ++x) {
      std::uint32_t blue = 0, green = 0, red = 0;
      for (std::int32_t ny = y - 1; ny <= y + 1; ++ny) {
        const std::uint32_t* row = src + ny * stride;
        for (std::int32_t nx = x - 1; nx <= x + 1; ++nx) {
          const std::uint32_t p = row[nx];
          blue += p & 0xFF;
          green += (p >> 8) & 0xFF;
          red += (p >> 16) & 0xFF;
        }
      }
      blue = std::min<std::uint32_t>(255, blue >> 3);
      green = std::min<std::uint32_t>(255, green >> 3);
      red = std::min<std::uint32_t>(255, red >> 3);
      std::uint32_t& out = dst[y * stride + x];
      out = (out & kSpareMask) | (red << 16) | (green << 8) | blue;
    }
  }
}

}  // namespace marovel::draw
