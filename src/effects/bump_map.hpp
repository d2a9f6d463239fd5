// bump_map.hpp: offset bump mapping of a byte texture through a byte height plane into the
// viewport band. Both planes are 640x360 bytes laid out like the band; nothing is kept between
// calls.
#pragma once

#include <cstdint>

#include "core/frame_buffer.hpp"
#include "core/isa.hpp"

namespace marovel::effects {

// Overwrites the band with the green-tinted bump image (green = s, red = s/2, blue = s/4).
// Band columns 638-639 and rows 358-359 are never written, nor are pixels whose displaced
// texture lookup falls outside the plane; spare bytes are left alone.
void drawBumpMap(core::FrameBuffer& frame, const std::uint8_t* heights, const std::uint8_t* texture);

// Adds the blue-tinted bump image (d = s/4 to blue, d/2 to red, d/4 to green, each clamped at
// 255) to what the band already holds; the same pixels as drawBumpMap are touched.
void addBumpMap(core::FrameBuffer& frame, const std::uint8_t* heights, const std::uint8_t* texture);

// The band filled with base, then drawBumpMap or addBumpMap: the same pixels, in one pass.
void drawBumpMapOnFill(core::FrameBuffer& frame, const std::uint8_t* heights, const std::uint8_t* texture,
                       std::uint32_t base);
void addBumpMapOnFill(core::FrameBuffer& frame, const std::uint8_t* heights, const std::uint8_t* texture,
                      std::uint32_t base);

// bumpMapWith's form (core::SimdForm): kAvx2 falls back to kSse2 on processors without AVX2, and
// kSse2 to kReference in builds without SSE2 intrinsics. Tests hold each to the reference; the
// browser build runs kSse2 on wasm SIMD128.

// addBumpMap (add) or drawBumpMap through the given form, on a band filled with *base first
// (in the same pass) when base is not null.
void bumpMapWith(core::SimdForm path, bool add, core::FrameBuffer& frame, const std::uint8_t* heights,
                 const std::uint8_t* texture, const std::uint32_t* base);

// The position-at-a-time forms of drawBumpMap and addBumpMap, kept as the references.
void drawBumpMapReference(core::FrameBuffer& frame, const std::uint8_t* heights, const std::uint8_t* texture);
void addBumpMapReference(core::FrameBuffer& frame, const std::uint8_t* heights, const std::uint8_t* texture);

}  // namespace marovel::effects
