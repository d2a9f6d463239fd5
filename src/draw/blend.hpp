// blend.hpp: the viewport blends of whole bands (the crossfades, the end fade and scene B's fade
// from white) and the single saturated pixel add of the glow dots. The alpha blends that read a
// source pixel's spare byte are in sprites.hpp.
#pragma once

#include <cstdint>

#include "core/frame_buffer.hpp"
#include "core/isa.hpp"

namespace marovel::draw {

// Mixes a 640x360 image (921,600 bytes, band layout) into frame's viewport band, all four bytes of
// every pixel: new = ((s - d) * factor + d * 256) >> 8. factor 0 leaves the band alone; callers keep
// factor within 0..255. Touches only rows 60 to 419.
void blendViewport(const std::uint8_t* source, core::FrameBuffer& frame, std::uint32_t factor);

// What filling every byte of the band with background and then blending source in by factor gives
// (blendViewport), without reading the band: one pass instead of two.
void blendViewportOver(const std::uint8_t* source, core::FrameBuffer& frame, std::uint32_t factor,
                       std::uint8_t background);

// blendViewportOver in the given form, as blendViewportWith.
void blendViewportOverWith(core::SimdForm form, const std::uint8_t* source, core::FrameBuffer& frame,
                           std::uint32_t factor, std::uint8_t background);

// The byte-at-a-time form of blendViewport, kept as the reference the fast form is tested against.
void blendViewportReference(const std::uint8_t* source, core::FrameBuffer& frame, std::uint32_t factor);

// blendViewport in the given form (kReference, kSse2, kAvx2; kAvx2 falls back to kSse2 on
// processors without AVX2), so tests can compare each with the reference. The factor-0 shortcut
// is in none of them.
void blendViewportWith(core::SimdForm form, const std::uint8_t* source, core::FrameBuffer& frame,
                       std::uint32_t factor);

// Adds amount to the blue, green and red bytes of pixel (x, y), each clamped at 255; the spare byte
// is left alone. x and y are already clipped by the caller.
void addPixelSaturated(core::FrameBuffer& frame, int x, int y, std::uint32_t amount);

}  // namespace marovel::draw
