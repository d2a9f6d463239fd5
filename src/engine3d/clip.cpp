// clip.cpp: the clip rectangles' reset and the depth buffer's clear.
#include "engine3d/clip.hpp"

#include <algorithm>

namespace marovel::engine3d {

void resetClipRects(ClipRects& clips) {
  clips.lineClip = kViewportClip;
  clips.spriteClip = kViewportClip;
}

void clearDepthBuffer(DepthBuffer& buffer, std::uint32_t value) {
  std::fill(buffer.depth, buffer.depth + core::kFramePixels, value);
}

}  // namespace marovel::engine3d
