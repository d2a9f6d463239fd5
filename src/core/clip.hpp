// clip.hpp: the two clip rectangles (LineClip for the additive line, SpriteClip for the sprite
// blit) and the depth buffer that the lattice fillers and depth-tested glow lines share.
// Both rectangles start as the viewport (x 0..639, y 60..419); scene C narrows them, scene D
// puts them back.
#pragma once

#include <cstdint>

#include "core/frame_buffer.hpp"

namespace marovel::core {

// An inclusive rectangle in pixels.
struct ClipRect {
  std::int32_t xMin, xMax, yMin, yMax;
};

// The viewport band as a clip rectangle: the start-up value of both clip rectangles.
inline constexpr ClipRect kViewportClip{0, kFrameWidth - 1, kBandTop, kBandEnd - 1};

// The program's two clip rectangles; a fresh instance holds their start-up values.
struct ClipRects {
  ClipRect lineClip = kViewportClip;    // bounds drawAdditiveLine
  ClipRect spriteClip = kViewportClip;  // bounds the additive sprite blit
};

// One unsigned 32-bit depth per frame pixel, row-major; smaller is nearer. Depths are camera-space
// z * 256. 1.2 MB, so owners keep it on the heap.
struct DepthBuffer {
  alignas(64) std::uint32_t depth[kFramePixels];
};

// Puts both rectangles back to the viewport (scene D does this every frame).
void resetClipRects(ClipRects& clips);

// Sets every depth of the buffer to value.
void clearDepthBuffer(DepthBuffer& buffer, std::uint32_t value);

}  // namespace marovel::core
