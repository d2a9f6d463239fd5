// bump_map.cpp: offset bump mapping. For plane position (j, i), i = 1..358 and j = 1..638, the
// vertical and horizontal height differences displace the texture lookup; the result lands one
// pixel up and to the left, at band pixel (j - 1, i - 1).
#include "effects/bump_map.hpp"

#include <algorithm>

namespace marovel::effects {
namespace {

using core::kBandRows;
using core::kBandTop;
using core::kFrameWidth;

constexpr int kPlaneWidth = kFrameWidth;  // 640 bytes per plane row
constexpr int kPlaneRows = kBandRows;     // 360 plane rows

// Walks every plane position whose displaced lookup stays inside the texture and hands the
// texel and the destination pixel to `put`. The two range tests are single unsigned compares:
// a negative displacement wraps to a huge value and is skipped like one past the end.
template <typename Put>
inline void walkBumpPositions(core::FrameBuffer& frame, const std::uint8_t* heights,
                              const std::uint8_t* texture, Put put) {
  for (int i = 1; i <= kPlaneRows - 2; ++i) {
    const std::uint8_t* above = heights + (i - 1) * kPlaneWidth;
    const std::uint8_t* here = heights + i * kPlaneWidth;
    const std::uint8_t* below = heights + (i + 1) * kPlaneWidth;
    std::uint32_t* out = frame.row(kBandTop + i - 1);
    for (int j = 1; j <= kPlaneWidth - 2; ++j) {
      const std::uint32_t v = static_cast<std::uint32_t>(i + above[j] - below[j]);
      if (v >= static_cast<std::uint32_t>(kPlaneRows)) continue;
      const std::uint32_t u = static_cast<std::uint32_t>(j + here[j - 1] - here[j + 1]);
      if (u >= static_cast<std::uint32_t>(kPlaneWidth)) continue;
      put(out[j - 1], texture[v * kPlaneWidth + u]);
    }
  }
}

}  // namespace

void drawBumpMap(core::FrameBuffer& frame, const std::uint8_t* heights, const std::uint8_t* texture) {
  walkBumpPositions(frame, heights, texture, [](std::uint32_t& pixel, std::uint32_t s) {
    pixel = (pixel & 0xFF000000u) | ((s >> 1) << 16) | (s << 8) | (s >> 2);
  });
}

void addBumpMap(core::FrameBuffer& frame, const std::uint8_t* heights, const std::uint8_t* texture) {
  walkBumpPositions(frame, heights, texture, [](std::uint32_t& pixel, std::uint32_t s) {
    const std::uint32_t d = s >> 2;
    const std::uint32_t blue = std::min<std::uint32_t>(255, (pixel & 0xFF) + d);
    const std::uint32_t green = std::min<std::uint32_t>(255, ((pixel >> 8) & 0xFF) + (d >> 2));
    const std::uint32_t red = std::min<std::uint32_t>(255, ((pixel >> 16) & 0xFF) + (d >> 1));
    pixel = (pixel & 0xFF000000u) | (red << 16) | (green << 8) | blue;
  });
}

}  // namespace marovel::effects
