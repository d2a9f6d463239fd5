// mosaic.hpp: block averaging (the mosaic of scenes B and D). Images are 32-bit pixels (blue, green, red,
// spare); only the colour bytes are read and written. Nothing is kept between calls.
#pragma once

#include <cstdint>

#include "core/isa.hpp"

namespace marovel::effects {

struct BlockColour {
  std::uint32_t blue;
  std::uint32_t green;
  std::uint32_t red;
};

// Mean of each colour byte over the bw x bh pixels from (x0, y0) of src (row stride w pixels),
// summed in 32 bits and divided with truncation. bw or bh of 0 gives black without reading.
BlockColour averageBlock(std::uint32_t w, std::uint32_t x0, std::uint32_t y0, std::uint32_t bw,
                         std::uint32_t bh, const std::uint32_t* src);

// Paints the w x h area of src (stride w) as blocks of bw x bh pixels, each the mean colour of
// the matching source block, into dst (stride 640) at offset (dx, dy); the last block column and
// row take the remainder. dst's spare bytes are kept. A block size of 0 is rejected: nothing is
// read or written.
void drawMosaic(std::uint32_t w, std::uint32_t h, std::uint32_t bw, std::uint32_t bh, std::int32_t dx,
                std::int32_t dy, const std::uint32_t* src, std::uint32_t* dst);

// Division of a block's channel sum by its pixel count through one multiplication: for a count d of
// at most 2^18 and a sum n of at most 255 * d, meanOf(n, meanDivisor(d)) == n / d.
struct MeanDivisor {
  std::uint64_t magic;
};
MeanDivisor meanDivisor(std::uint32_t d);
inline std::uint32_t meanOf(std::uint32_t n, MeanDivisor d) {
  return static_cast<std::uint32_t>((std::uint64_t{n} * d.magic) >> 44);
}

// drawMosaic through the given form (core::SimdForm): kAvx2 and kAvx512 where the processor has
// AVX2, else as kSse2; kSse2 in builds with SSE2 intrinsics (the browser's wasm SIMD128), else the
// plain form; kReference is drawMosaicReference.
void drawMosaicWith(core::SimdForm form, std::uint32_t w, std::uint32_t h, std::uint32_t bw, std::uint32_t bh,
                    std::int32_t dx, std::int32_t dy, const std::uint32_t* src, std::uint32_t* dst);

// The block-at-a-time form of drawMosaic, kept as the reference.
void drawMosaicReference(std::uint32_t w, std::uint32_t h, std::uint32_t bw, std::uint32_t bh,
                         std::int32_t dx, std::int32_t dy, const std::uint32_t* src, std::uint32_t* dst);

}  // namespace marovel::effects
