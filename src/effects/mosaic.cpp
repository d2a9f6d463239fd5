// mosaic.cpp: block means. All sums and divisions are unsigned integer arithmetic. The mosaic's
// fast forms sum whole source rows with AVX2 or SSE2; the plain form, block by block, is the
// reference they are tested against.
#include "effects/mosaic.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/simd.hpp"

namespace marovel::effects {
namespace {

constexpr std::size_t kDestStride = 640;  // drawMosaic always writes FrameBuffer rows
constexpr std::uint32_t kSpareMask = 0xFF000000u;

// Channel sums of one block; every source pixel is read once.
BlockColour sumBlock(std::size_t stride, const std::uint32_t* first, std::uint32_t bw, std::uint32_t bh) {
  std::uint32_t blue = 0, green = 0, red = 0;
  for (std::uint32_t r = 0; r < bh; ++r) {
    const std::uint32_t* row = first + r * stride;
    for (std::uint32_t q = 0; q < bw; ++q) {
      const std::uint32_t p = row[q];
      blue += p & 0xFF;
      green += (p >> 8) & 0xFF;
      red += (p >> 16) & 0xFF;
    }
  }
  return {blue, green, red};
}

}  // namespace

// The magic number of a divisor d <= 2^18: m = floor(2^44 / d) + 1, so m * d = 2^44 + e with
// 0 < e <= d. For n = q * d + r (r < d), n * m / 2^44 = q + r / d + n * e / (d * 2^44), and with
// n <= 255 * d the last term is below 255 * d * d / (d * 2^44) < 1 / d, so the sum stays below
// q + 1 and the shift gives q. The product stays below 255 * 2^44 + 255 * d < 2^52.
MeanDivisor meanDivisor(std::uint32_t d) { return {(std::uint64_t{1} << 44) / d + 1}; }

namespace {

#if defined(MAROVEL_SIMD_SSE2)
constexpr std::uint32_t kMaxFastWidth = 640;      // the column sums live on the stack
constexpr std::uint32_t kMaxFastBlockRows = 256;  // 256 x 255 still fits a 16-bit column sum

// Blocks of one pixel: every pixel keeps its colour, under the destination's spare byte. Four
// pixels at a time.
void copyColoursSse2(std::uint32_t w, std::uint32_t h, const std::uint32_t* src, std::uint32_t* origin) {
  const __m128i spare = _mm_set1_epi32(static_cast<int>(kSpareMask));
  for (std::uint32_t r = 0; r < h; ++r) {
    const std::uint32_t* in = src + static_cast<std::size_t>(r) * w;
    std::uint32_t* out = origin + static_cast<std::size_t>(r) * kDestStride;
    std::uint32_t x = 0;
    for (; x + 4 <= w; x += 4) {
      const __m128i colours = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
      auto* target = reinterpret_cast<__m128i*>(out + x);
      const __m128i old = _mm_loadu_si128(target);
      _mm_storeu_si128(target, _mm_or_si128(_mm_and_si128(old, spare), _mm_andnot_si128(spare, colours)));
    }
    for (; x < w; ++x) out[x] = (out[x] & kSpareMask) | (in[x] & ~kSpareMask);
  }
}

// The mosaicAvx2 walk in SSE2 (every instruction one of wasm SIMD128's): per block row, the source
// rows summed column by column into 16-bit lanes, each block's channel sums from the column sums
// in 32-bit lanes, the means through meanDivisor, and the block row painted four pixels at a time.
void mosaicSse2(std::uint32_t w, std::uint32_t h, std::uint32_t bw, std::uint32_t bh,
                const std::uint32_t* src, std::uint32_t* origin) {
  if (bw == 1 && bh == 1) return copyColoursSse2(w, h, src, origin);
  alignas(16) std::uint16_t columnSums[kMaxFastWidth * 4];
  alignas(16) std::uint32_t rowColours[kMaxFastWidth];
  const __m128i zero = _mm_setzero_si128();
  const __m128i spare = _mm_set1_epi32(static_cast<int>(kSpareMask));
  const std::uint32_t nx = w / bw, rx = w % bw;
  const std::uint32_t ny = h / bh, ry = h % bh;
  const std::uint32_t columns = nx + (rx > 0 ? 1 : 0);
  const std::uint32_t rows = ny + (ry > 0 ? 1 : 0);
  const std::uint32_t w4 = w & ~3u;
  for (std::uint32_t i = 0; i < rows; ++i) {
    const std::uint32_t ch = (i == ny) ? ry : bh;
    std::memset(columnSums, 0, sizeof(std::uint16_t) * 4 * w);
    const std::uint32_t* first = src + static_cast<std::size_t>(i) * bh * w;
    for (std::uint32_t r = 0; r < ch; ++r) {
      const std::uint8_t* in = reinterpret_cast<const std::uint8_t*>(first + static_cast<std::size_t>(r) * w);
      for (std::uint32_t x = 0; x < w4; x += 4) {
        __m128i* sums = reinterpret_cast<__m128i*>(columnSums + 4 * x);
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
        _mm_store_si128(sums, _mm_add_epi16(_mm_load_si128(sums), _mm_unpacklo_epi8(bytes, zero)));
        _mm_store_si128(sums + 1, _mm_add_epi16(_mm_load_si128(sums + 1), _mm_unpackhi_epi8(bytes, zero)));
      }
      for (std::uint32_t x = w4; x < w; ++x)
        for (int b = 0; b < 4; ++b)
          columnSums[4 * x + b] = static_cast<std::uint16_t>(columnSums[4 * x + b] + in[4 * x + b]);
    }
    const MeanDivisor whole = meanDivisor(nx > 0 ? bw * ch : 1);
    const MeanDivisor rest = meanDivisor((rx > 0 ? rx : bw) * ch);
    for (std::uint32_t j = 0; j < columns; ++j) {
      const std::uint32_t cw = (j == nx) ? rx : bw;
      const MeanDivisor count = (j == nx) ? rest : whole;
      const std::uint32_t x0 = j * bw;
      // The block's blue, green, red (and spare) sums, one 32-bit lane each.
      __m128i sum = zero;
      for (std::uint32_t q = x0; q < x0 + cw; ++q)
        sum = _mm_add_epi32(
            sum,
            _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(columnSums + 4 * q)), zero));
      alignas(16) std::uint32_t channels[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(channels), sum);
      const std::uint32_t colour =
          meanOf(channels[2], count) << 16 | meanOf(channels[1], count) << 8 | meanOf(channels[0], count);
      for (std::uint32_t q = x0; q < x0 + cw; ++q) rowColours[q] = colour;
    }
    std::uint32_t* out = origin + static_cast<std::size_t>(i) * bh * kDestStride;
    for (std::uint32_t r = 0; r < ch; ++r, out += kDestStride) {
      for (std::uint32_t x = 0; x < w4; x += 4) {
        auto* target = reinterpret_cast<__m128i*>(out + x);
        const __m128i colours = _mm_load_si128(reinterpret_cast<const __m128i*>(rowColours + x));
        _mm_storeu_si128(target, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(target), spare), colours));
      }
      for (std::uint32_t x = w4; x < w; ++x) out[x] = (out[x] & kSpareMask) | rowColours[x];
    }
  }
}
#endif

#if defined(MAROVEL_SIMD_AVX2)

// Blocks of one pixel: every pixel keeps its colour, under the destination's spare byte.
[[gnu::target("avx2")]] void copyColours(std::uint32_t w, std::uint32_t h, const std::uint32_t* src,
                                         std::uint32_t* origin) {
  for (std::uint32_t r = 0; r < h; ++r) {
    const std::uint32_t* in = src + static_cast<std::size_t>(r) * w;
    std::uint32_t* out = origin + static_cast<std::size_t>(r) * kDestStride;
    for (std::uint32_t x = 0; x < w; ++x) out[x] = (out[x] & kSpareMask) | (in[x] & ~kSpareMask);
  }
}

// One block row at a time: the source rows of the block row are summed column by column into
// 16-bit lanes (every source pixel read once), the block means come from those column sums
// (divided through meanDivisor: every block of the row but the last has the same pixel count),
// and the block row's colours are painted row by row.
[[gnu::target("avx2")]] void mosaicAvx2(std::uint32_t w, std::uint32_t h, std::uint32_t bw, std::uint32_t bh,
                                        const std::uint32_t* src, std::uint32_t* origin) {
  if (bw == 1 && bh == 1) return copyColours(w, h, src, origin);
  alignas(32) std::uint16_t columnSums[kMaxFastWidth * 4];
  alignas(32) std::uint32_t rowColours[kMaxFastWidth];
  const std::uint32_t nx = w / bw, rx = w % bw;
  const std::uint32_t ny = h / bh, ry = h % bh;
  const std::uint32_t columns = nx + (rx > 0 ? 1 : 0);
  const std::uint32_t rows = ny + (ry > 0 ? 1 : 0);
  for (std::uint32_t i = 0; i < rows; ++i) {
    const std::uint32_t ch = (i == ny) ? ry : bh;
    std::memset(columnSums, 0, sizeof(std::uint16_t) * 4 * w);
    const std::uint32_t* first = src + static_cast<std::size_t>(i) * bh * w;
    for (std::uint32_t r = 0; r < ch; ++r) {
      const std::uint8_t* in = reinterpret_cast<const std::uint8_t*>(first + static_cast<std::size_t>(r) * w);
      std::uint32_t x = 0;
      for (; x + 4 <= w; x += 4) {
        __m256i* sums = reinterpret_cast<__m256i*>(columnSums + 4 * x);
        const __m256i bytes =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x)));
        _mm256_store_si256(sums, _mm256_add_epi16(_mm256_load_si256(sums), bytes));
      }
      for (; x < w; ++x)
        for (int b = 0; b < 4; ++b)
          columnSums[4 * x + b] = static_cast<std::uint16_t>(columnSums[4 * x + b] + in[4 * x + b]);
    }
    // Block pixel counts: at most 640 x 256, within meanDivisor's range (a block wider than the
    // image has no whole column, and only the remainder's count is used).
    const MeanDivisor whole = meanDivisor(nx > 0 ? bw * ch : 1);
    const MeanDivisor rest = meanDivisor((rx > 0 ? rx : bw) * ch);
    for (std::uint32_t j = 0; j < columns; ++j) {
      const std::uint32_t cw = (j == nx) ? rx : bw;
      const MeanDivisor count = (j == nx) ? rest : whole;
      const std::uint32_t x0 = j * bw;
      std::uint32_t blue = 0, green = 0, red = 0;
      for (std::uint32_t q = x0; q < x0 + cw; ++q) {
        blue += columnSums[4 * q];
        green += columnSums[4 * q + 1];
        red += columnSums[4 * q + 2];
      }
      const std::uint32_t colour = meanOf(red, count) << 16 | meanOf(green, count) << 8 | meanOf(blue, count);
      for (std::uint32_t q = x0; q < x0 + cw; ++q) rowColours[q] = colour;
    }
    std::uint32_t* out = origin + static_cast<std::size_t>(i) * bh * kDestStride;
    for (std::uint32_t r = 0; r < ch; ++r, out += kDestStride)
      for (std::uint32_t x = 0; x < w; ++x) out[x] = (out[x] & kSpareMask) | rowColours[x];
  }
}
#endif

}  // namespace

BlockColour averageBlock(std::uint32_t w, std::uint32_t x0, std::uint32_t y0, std::uint32_t bw,
                         std::uint32_t bh, const std::uint32_t* src) {
  if (bw == 0 || bh == 0) return {0, 0, 0};
  const BlockColour sum = sumBlock(w, src + static_cast<std::size_t>(y0) * w + x0, bw, bh);
  const std::uint32_t count = bw * bh;
  return {sum.blue / count, sum.green / count, sum.red / count};
}

void drawMosaicReference(std::uint32_t w, std::uint32_t h, std::uint32_t bw, std::uint32_t bh,
                         std::int32_t dx, std::int32_t dy, const std::uint32_t* src, std::uint32_t* dst) {
  if (bw == 0 || bh == 0) return;
  const std::uint32_t nx = w / bw, rx = w % bw;
  const std::uint32_t ny = h / bh, ry = h % bh;
  const std::uint32_t columns = nx + (rx > 0 ? 1 : 0);
  const std::uint32_t rows = ny + (ry > 0 ? 1 : 0);
  std::uint32_t* origin =
      dst + static_cast<std::ptrdiff_t>(dy) * static_cast<std::ptrdiff_t>(kDestStride) + dx;
  for (std::uint32_t i = 0; i < rows; ++i) {
    const std::uint32_t ch = (i == ny) ? ry : bh;
    for (std::uint32_t j = 0; j < columns; ++j) {
      const std::uint32_t cw = (j == nx) ? rx : bw;
      const BlockColour c = averageBlock(w, j * bw, i * bh, cw, ch, src);
      const std::uint32_t colour = (c.red << 16) | (c.green << 8) | c.blue;
      // Paint the block's rectangle; the spare byte of every destination pixel stays.
      std::uint32_t* out =
          origin + static_cast<std::size_t>(i) * bh * kDestStride + static_cast<std::size_t>(j) * bw;
      for (std::uint32_t r = 0; r < ch; ++r, out += kDestStride) {
        for (std::uint32_t q = 0; q < cw; ++q) out[q] = (out[q] & kSpareMask) | colour;
      }
    }
  }
}

void drawMosaic(std::uint32_t w, std::uint32_t h, std::uint32_t bw, std::uint32_t bh, std::int32_t dx,
                std::int32_t dy, const std::uint32_t* src, std::uint32_t* dst) {
  drawMosaicWith(core::SimdForm::kAvx2, w, h, bw, bh, dx, dy, src, dst);
}

void drawMosaicWith(core::SimdForm form, std::uint32_t w, std::uint32_t h, std::uint32_t bw, std::uint32_t bh,
                    std::int32_t dx, std::int32_t dy, const std::uint32_t* src, std::uint32_t* dst) {
  if (bw == 0 || bh == 0) return;
#if defined(MAROVEL_SIMD_SSE2)
  if (form != core::SimdForm::kReference && w <= kMaxFastWidth && bh <= kMaxFastBlockRows) {
    std::uint32_t* origin =
        dst + static_cast<std::ptrdiff_t>(dy) * static_cast<std::ptrdiff_t>(kDestStride) + dx;
#if defined(MAROVEL_SIMD_AVX2)
    if (form != core::SimdForm::kSse2 && core::haveAvx2()) return mosaicAvx2(w, h, bw, bh, src, origin);
#endif
    return mosaicSse2(w, h, bw, bh, src, origin);
  }
#else
  (void)form;
#endif
  drawMosaicReference(w, h, bw, bh, dx, dy, src, dst);
}

}  // namespace marovel::effects
