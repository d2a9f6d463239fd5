// glow.hpp: soft grey light drawn as sub-pixel glow dots and lines of them.
// A glow dot spreads its intensity over 2x2 pixels with bilinear weights and keeps the brighter
// of old and new value per byte, so crossing lines never over-brighten. Lines come in three forms
// (colour bytes, spare-byte mask, spare-byte mask with a depth test) sharing one walker; the
// additive line adds a constant-step grey to whole pixels and is clipped to LineClip.
// Positions are 16.16 fixed point, glow intensities 8.8 (bits 8..15 pick the ShadeTable row).
// Nothing is kept between calls.
#pragma once

#include <cstdint>

#include "core/clip.hpp"
#include "core/frame_buffer.hpp"
#include "core/isa.hpp"
#include "core/tables.hpp"

namespace marovel::draw {

using fixed16_t = std::int32_t;  // 16.16 fixed point: pixel in the high half, fraction in the low
using glow8_t = std::int32_t;    // 8.8 glow intensity, 0..65535; 0xFF00 and up is full brightness

inline constexpr int kFixShift = 16;
inline constexpr fixed16_t kFixOne = 1 << kFixShift;

// Lights the 2x2 pixels at (x>>16, y>>16) in blue, green and red by taking the maximum.
// The caller keeps 0 <= x>>16 <= 638 and 0 <= y>>16 <= 478.
void drawGlowDot(core::FrameBuffer& frame, const core::ShadeTable& shade, fixed16_t x, fixed16_t y,
                 glow8_t intensity);

// drawGlowDot into the spare bytes only (a coverage mask); colour bytes are untouched.
void drawAlphaGlowDot(core::FrameBuffer& frame, const core::ShadeTable& shade, fixed16_t x, fixed16_t y,
                      glow8_t intensity);

// True when a glow line from (x0, y0) to (x1, y1) draws nothing for lying wholly beyond one edge
// (left of 0, right of 638.0, above 60.0 or below 418.0), whatever its intensities; the lines
// check it first themselves.
inline bool glowLineOffScreen(fixed16_t x0, fixed16_t y0, fixed16_t x1, fixed16_t y1) {
  constexpr fixed16_t kXMax = 638 * kFixOne, kYMin = core::kBandTop * kFixOne, kYMax = 418 * kFixOne;
  return (x0 < 0 && x1 < 0) || (x0 > kXMax && x1 > kXMax) || (y0 < kYMin && y1 < kYMin) ||
         (y0 > kYMax && y1 > kYMax);
}

// A line of glow dots from (x0, y0) to (x1, y1), intensity running from i0 to i1.
void drawGlowLine(core::FrameBuffer& frame, const core::ShadeTable& shade, fixed16_t x0, fixed16_t y0,
                  glow8_t i0, fixed16_t x1, fixed16_t y1, glow8_t i1);

// drawGlowLine in its plain form (byte compares, Extended step count, 64-bit division, the
// dots one by one in walking order); the fast form is tested against it byte for byte. The vector
// walkers (SSE2, AVX2) compute the shade table's entries, (i * j) div 255, rather than read them,
// so the table they are given must hold exactly that (as every ShadeTable does).
void drawGlowLineReference(core::FrameBuffer& frame, const core::ShadeTable& shade, fixed16_t x0,
                           fixed16_t y0, glow8_t i0, fixed16_t x1, fixed16_t y1, glow8_t i1);

// The …With forms take the walker that draws a glow line's dots (core::SimdForm): kAvx2 falls back
// to kSse2 on processors without AVX2, and kSse2 to kReference (dot by dot from the table) in
// builds without SSE2 intrinsics; short lines are walked dot by dot whatever the walker. Tests hold
// each to the plain form; the browser build runs kSse2 on wasm SIMD128.

// drawGlowLine through the given walker.
void drawGlowLineWith(core::SimdForm walker, core::FrameBuffer& frame, const core::ShadeTable& shade,
                      fixed16_t x0, fixed16_t y0, glow8_t i0, fixed16_t x1, fixed16_t y1, glow8_t i1);

// A line of spare-byte glow dots (the mask of an off-screen buffer).
void drawAlphaGlowLine(core::FrameBuffer& frame, const core::ShadeTable& shade, fixed16_t x0, fixed16_t y0,
                       glow8_t i0, fixed16_t x1, fixed16_t y1, glow8_t i1);

// drawAlphaGlowLine through the given walker.
void drawAlphaGlowLineWith(core::SimdForm walker, core::FrameBuffer& frame, const core::ShadeTable& shade,
                           fixed16_t x0, fixed16_t y0, glow8_t i0, fixed16_t x1, fixed16_t y1, glow8_t i1);

// drawAlphaGlowLine with its dots one by one in walking order, from the table.
void drawAlphaGlowLineReference(core::FrameBuffer& frame, const core::ShadeTable& shade, fixed16_t x0,
                                fixed16_t y0, glow8_t i0, fixed16_t x1, fixed16_t y1, glow8_t i1);

// A line of spare-byte glow dots, each drawn only where the depth of the pixel nearest the dot is
// farther (unsigned compare) than the dot's depth. The depth buffer is read, never written.
void drawDepthGlowLine(core::FrameBuffer& frame, const core::DepthBuffer& depth,
                       const core::ShadeTable& shade, fixed16_t x0, fixed16_t y0, std::int32_t z0, glow8_t i0,
                       fixed16_t x1, fixed16_t y1, std::int32_t z1, glow8_t i1);

// drawDepthGlowLine through the given walker.
void drawDepthGlowLineWith(core::SimdForm walker, core::FrameBuffer& frame, const core::DepthBuffer& depth,
                           const core::ShadeTable& shade, fixed16_t x0, fixed16_t y0, std::int32_t z0,
                           glow8_t i0, fixed16_t x1, fixed16_t y1, std::int32_t z1, glow8_t i1);

// drawDepthGlowLine with its dots one by one in walking order, from the table.
void drawDepthGlowLineReference(core::FrameBuffer& frame, const core::DepthBuffer& depth,
                                const core::ShadeTable& shade, fixed16_t x0, fixed16_t y0, std::int32_t z0,
                                glow8_t i0, fixed16_t x1, fixed16_t y1, std::int32_t z1, glow8_t i1);

// Adds a grey running from i0 to i1 to the blue, green and red bytes of the pixels on the line
// from (x0, y0) to (x1, y1) (whole pixels), each byte capped at 255, inside lineClip only.
void drawAdditiveLine(core::FrameBuffer& frame, const core::ClipRect& lineClip, std::int32_t x0,
                      std::int32_t y0, std::int32_t i0, std::int32_t x1, std::int32_t y1, std::int32_t i1);

}  // namespace marovel::draw
