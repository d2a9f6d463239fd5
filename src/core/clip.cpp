// clip.cpp: the clip rectangles' reset and the depth buffer's clear.
#include "core/clip.hpp"

#include <algorithm>

namespace marovel::core {

void resetClipRects(ClipRects& clips) {
  clips.lineClip = kViewportClip;
  clips.spriteClip = kViewportClip;
}

void clearDepthBuffer(DepthBuffer& buffer, std::uint32_t value) {
  std::fill(buffer.depth, buffer.depth + kFramePixels, value);
}

}  // namespace marovel::core
