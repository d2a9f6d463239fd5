// sprites.hpp: the 2D operations that put one image over another: the additive sprite blit
// (clipped to the sprite clip rectangle) and the alpha blends that use a source pixel's spare byte
// as its opacity. Each fast form keeps a plain form beside it that reads the multiplication
// tables; tests compare the two byte for byte. Nothing is kept between calls.
#pragma once

#include <cstdint>

#include "core/clip.hpp"
#include "core/frame_buffer.hpp"
#include "core/isa.hpp"

namespace marovel::draw {

// Adds the w x h sprite (4 bytes a pixel, row stride w, all four bytes) scaled by intensity
// (0..255) into frame, each byte min(255, frame + (sprite * intensity) >> 8). (x, y) is the
// sprite's top-left pixel. Drawn columns are max(x, xMin) .. min(x + w - 1, xMax) (right edge
// inclusive); drawn rows are max(y, yMin) .. min(y + h, yMax) - 1 (row yMax is never drawn).
void drawAdditiveSprite(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                        std::uint32_t intensity, const std::uint8_t* sprite, core::FrameBuffer& frame,
                        const core::ClipRect& spriteClip);

// The …With forms take the form (core::SimdForm) that draws a sprite or blends: kAvx2 falls back
// to kSse2 on processors without AVX2, and kSse2 to kReference in builds without SSE2 intrinsics.
// Tests hold each to the reference; the browser build runs kSse2 on wasm SIMD128.

// drawAdditiveSprite through the given form.
void drawAdditiveSpriteWith(core::SimdForm path, std::int32_t x, std::int32_t y, std::int32_t w,
                            std::int32_t h, std::uint32_t intensity, const std::uint8_t* sprite,
                            core::FrameBuffer& frame, const core::ClipRect& spriteClip);

// The byte-at-a-time form of drawAdditiveSprite through the MulTable, kept as the reference.
void drawAdditiveSpriteReference(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                 std::uint32_t intensity, const std::uint8_t* sprite,
                                 core::FrameBuffer& frame, const core::ClipRect& spriteClip);

// Blends source's viewport band over frame's: with a = the source pixel's spare byte, each colour
// byte becomes Shade[a][source] + Shade[255 - a][frame]; a = 0 leaves the pixel, a = 255 copies the
// source colour. The frame's spare bytes are kept. Only rows 60 to 419 are read and written.
void blendAlphaViewport(core::FrameBuffer& frame, const core::FrameBuffer& source);

// The same blend over w columns from column x and h rows from row y of both buffers. The caller
// keeps the rectangle inside the frame.
void blendAlphaRect(core::FrameBuffer& frame, const core::FrameBuffer& source, std::int32_t x, std::int32_t y,
                    std::int32_t w, std::int32_t h);

// blendAlphaRect through the given form.
void blendAlphaRectWith(core::SimdForm path, core::FrameBuffer& frame, const core::FrameBuffer& source,
                        std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);

// The pixel-at-a-time form of blendAlphaRect through the ShadeTable, kept as the reference.
void blendAlphaRectReference(core::FrameBuffer& frame, const core::FrameBuffer& source, std::int32_t x,
                             std::int32_t y, std::int32_t w, std::int32_t h);

}  // namespace marovel::draw
