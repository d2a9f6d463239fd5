// sprites.cpp: additive sprites and alpha blends. The fast forms compute the table entries with
// 16-bit SSE2 or AVX2 arithmetic instead of reading the tables, and the plain forms by formula:
//   MulTable[s][i]   = (s * i) >> 8
//   ShadeTable[a][j] = (a * j) div 255 = (x + 1 + ((x + 1) >> 8)) >> 8 = (x * 0x8081) >> 23,
// with x = a * j, exact for every x up to 255 * 255 (the tests check all 65,536 pairs against the
// tables). The reference functions read the tables themselves.
#include "draw/sprites.hpp"

#include <algorithm>
#include <cstddef>

#include "core/tables.hpp"

#include "core/simd.hpp"

namespace marovel::draw {

using core::ClipRect;
using core::FrameBuffer;
using core::haveAvx2;
using core::kBandPixels;
using core::kFrameWidth;
using core::MulTable;
using core::ShadeTable;
using core::sharedMulTable;
using core::sharedShadeTable;
namespace {

constexpr std::uint32_t kSpareMask = 0xFF000000u;

// The drawn part of a sprite: frame columns [x0, x1] and rows [y0, y1), empty when x0 > x1 or
// y0 >= y1. Sums are formed in 64 bits so that no position can overflow.
struct SpriteSpan {
  std::int64_t x0, x1, y0, y1;
  bool empty() const { return x0 > x1 || y0 >= y1; }
};

SpriteSpan clipSprite(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const ClipRect& clip) {
  const std::int64_t right = static_cast<std::int64_t>(x) + w;
  const std::int64_t bottom = static_cast<std::int64_t>(y) + h;
  if (x > clip.xMax || y > clip.yMax || right <= clip.xMin || bottom < clip.yMin) return {1, 0, 0, 0};
  return {std::max<std::int64_t>(x, clip.xMin), std::min<std::int64_t>(right - 1, clip.xMax),
          std::max<std::int64_t>(y, clip.yMin), std::min<std::int64_t>(bottom, clip.yMax)};
}

// Saturating add of (sprite byte * intensity) >> 8 over count bytes, one byte at a time.
void addScaledBytesReference(std::uint8_t* out, const std::uint8_t* in, std::size_t count,
                             std::uint32_t intensity) {
  for (std::size_t k = 0; k < count; ++k) {
    out[k] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, out[k] + ((in[k] * intensity) >> 8)));
  }
}

inline std::uint32_t shadeByFormula(std::uint32_t a, std::uint32_t j) {
  const std::uint32_t x = a * j + 1;
  return (x + (x >> 8)) >> 8;
}

// One pixel of the alpha blend, by formula (identical to the ShadeTable form).
inline std::uint32_t blendPixel(std::uint32_t dst, std::uint32_t src) {
  const std::uint32_t a = src >> 24;
  std::uint32_t result = dst & kSpareMask;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    result |= (shadeByFormula(a, s) + shadeByFormula(255 - a, d)) << shift;
  }
  return result;
}

void blendPixelsReference(std::uint32_t* dst, const std::uint32_t* src, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) dst[k] = blendPixel(dst[k], src[k]);
}

#if defined(MAROVEL_SIMD_SSE2)
// The same add, 16 bytes a step, in SSE2 only (one wasm SIMD128 instruction each in the browser).
inline void addScaledBytesSse2(std::uint8_t* out, const std::uint8_t* in, std::size_t count,
                               std::uint32_t intensity) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i scale = _mm_set1_epi16(static_cast<short>(intensity));
  std::size_t k = 0;
  for (; k + 16 <= count; k += 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + k));
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), scale), 8);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), scale), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_adds_epu8(f, _mm_packus_epi16(lo, hi)));
  }
  addScaledBytesReference(out + k, in + k, count - k, intensity);
}

// x div 255 for x up to 255 * 255 as (y + (y >> 8)) >> 8 with y = x + 1, all in 16 bits (y + (y >> 8)
// is at most 65,280): adds and shifts, which wasm has, rather than a high multiply, which it lacks.
inline __m128i div255Sse2(__m128i x) {
  const __m128i y = _mm_add_epi16(x, _mm_set1_epi16(1));
  return _mm_srli_epi16(_mm_add_epi16(y, _mm_srli_epi16(y, 8)), 8);
}

// Two pixels widened to 16 bits: Shade[a][s] + Shade[255 - a][d] in every lane (the spare lanes
// are dropped by the caller).
inline __m128i blendHalfSse2(__m128i s, __m128i d) {
  const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
  const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), a);
  return _mm_add_epi16(div255Sse2(_mm_mullo_epi16(a, s)), div255Sse2(_mm_mullo_epi16(inverse, d)));
}

// The alpha blend, 4 pixels a step. Steps whose four opacities are all 0 leave the frame as it is.
// Four pixels from dst + k through the blend unless their four opacities are all 0.
inline void blendStepSse2(std::uint32_t* dst, __m128i s, std::size_t k) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i spare = _mm_set1_epi32(static_cast<int>(kSpareMask));
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, spare), zero)) == 0xFFFF) return;
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + k));
  const __m128i lo = blendHalfSse2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
  const __m128i hi = blendHalfSse2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
  const __m128i mixed = _mm_packus_epi16(lo, hi);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k),
                   _mm_or_si128(_mm_andnot_si128(spare, mixed), _mm_and_si128(spare, d)));
}

void blendPixelsSse2(std::uint32_t* dst, const std::uint32_t* src, std::size_t count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i spare = _mm_set1_epi32(static_cast<int>(kSpareMask));
  std::size_t k = 0;
  // Sixteen pixels whose opacities are all 0 are passed over with one test: a glow layer is mostly
  // transparent.
  for (; k + 16 <= count; k += 16) {
    const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
    const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k + 4));
    const __m128i s2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k + 8));
    const __m128i s3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k + 12));
    const __m128i any = _mm_and_si128(_mm_or_si128(_mm_or_si128(s0, s1), _mm_or_si128(s2, s3)), spare);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) == 0xFFFF) continue;
    blendStepSse2(dst, s0, k);
    blendStepSse2(dst, s1, k + 4);
    blendStepSse2(dst, s2, k + 8);
    blendStepSse2(dst, s3, k + 12);
  }
  for (; k + 4 <= count; k += 4) blendStepSse2(dst, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k)), k);
  blendPixelsReference(dst + k, src + k, count - k);
}
#endif

#if defined(MAROVEL_SIMD_AVX2)
// The same add, 32 bytes a step: widen to 16 bits, multiply, shift, narrow, add with saturation.
[[gnu::target("avx2")]] inline void addScaledBytesAvx2(std::uint8_t* out, const std::uint8_t* in,
                                                       std::size_t count, std::uint32_t intensity) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i scale = _mm256_set1_epi16(static_cast<short>(intensity));
  std::size_t k = 0;
  for (; k + 32 <= count; k += 32) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + k));
    const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + k));
    const __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), scale), 8);
    const __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), scale), 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                        _mm256_adds_epu8(f, _mm256_packus_epi16(lo, hi)));
  }
  for (; k + 16 <= count; k += 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + k));
    const __m128i scale128 = _mm256_castsi256_si128(scale);
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_cvtepu8_epi16(s), scale128), 8);
    const __m128i hi =
        _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, _mm_setzero_si128()), scale128), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_adds_epu8(f, _mm_packus_epi16(lo, hi)));
  }
  addScaledBytesReference(out + k, in + k, count - k, intensity);
}

// x div 255 for x up to 255 * 255 is (x * 0x8081) >> 23, which the 16-bit high multiply gives as
// ((x * 0x8081) >> 16) >> 7.
[[gnu::target("avx2")]] inline __m256i div255Avx2(__m256i x) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

// Two pixels per 128-bit lane widened to 16 bits: Shade[a][s] + Shade[255 - a][d] in every lane
// (the spare lanes are dropped by the caller).
[[gnu::target("avx2")]] inline __m256i blendHalfAvx2(__m256i s, __m256i d) {
  const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
  const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
  return _mm256_add_epi16(div255Avx2(_mm256_mullo_epi16(a, s)), div255Avx2(_mm256_mullo_epi16(inverse, d)));
}

// The alpha blend, 8 pixels a step. Steps whose eight opacities are all 0 leave the frame as it
// is, as the plain form does.
[[gnu::target("avx2")]] void blendPixelsAvx2(std::uint32_t* dst, const std::uint32_t* src,
                                             std::size_t count) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i spare = _mm256_set1_epi32(static_cast<int>(kSpareMask));
  std::size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k));
    if (_mm256_testz_si256(s, spare)) continue;
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + k));
    const __m256i lo = blendHalfAvx2(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero));
    const __m256i hi = blendHalfAvx2(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero));
    const __m256i mixed = _mm256_packus_epi16(lo, hi);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k), _mm256_blendv_epi8(mixed, d, spare));
  }
  blendPixelsReference(dst + k, src + k, count - k);
}
#endif

// The drawn rows of a clipped sprite, each through the row function AddRow.
template <void (*AddRow)(std::uint8_t*, const std::uint8_t*, std::size_t, std::uint32_t)>
inline void addSpriteRows(const SpriteSpan& span, std::int32_t x, std::int32_t y, std::int32_t w,
                          std::uint32_t intensity, const std::uint8_t* sprite, FrameBuffer& frame) {
  const std::size_t rowBytes = static_cast<std::size_t>(span.x1 - span.x0 + 1) * 4;
  for (std::int64_t row = span.y0; row < span.y1; ++row) {
    const std::uint8_t* in = sprite + ((row - y) * w + (span.x0 - x)) * 4;
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(frame.row(static_cast<int>(row)) + span.x0);
    AddRow(out, in, rowBytes, intensity);
  }
}

#if defined(MAROVEL_SIMD_AVX2)
[[gnu::target("avx2")]] void addSpriteRowsAvx2(const SpriteSpan& span, std::int32_t x, std::int32_t y,
                                               std::int32_t w, std::uint32_t intensity,
                                               const std::uint8_t* sprite, FrameBuffer& frame) {
  addSpriteRows<addScaledBytesAvx2>(span, x, y, w, intensity, sprite, frame);
}
#endif

// The blend through path's form, or the next one down where the build or the processor lacks it.
void blendPixels(core::SimdForm path, std::uint32_t* dst, const std::uint32_t* src, std::size_t count) {
#if defined(MAROVEL_SIMD_AVX2)
  if (path == core::SimdForm::kAvx2 && haveAvx2()) return blendPixelsAvx2(dst, src, count);
#endif
#if defined(MAROVEL_SIMD_SSE2)
  if (path != core::SimdForm::kReference) return blendPixelsSse2(dst, src, count);
#endif
  blendPixelsReference(dst, src, count);
}

}  // namespace

void drawAdditiveSprite(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                        std::uint32_t intensity, const std::uint8_t* sprite, FrameBuffer& frame,
                        const ClipRect& spriteClip) {
  drawAdditiveSpriteWith(core::SimdForm::kAvx2, x, y, w, h, intensity, sprite, frame, spriteClip);
}

void drawAdditiveSpriteWith(core::SimdForm path, std::int32_t x, std::int32_t y, std::int32_t w,
                            std::int32_t h, std::uint32_t intensity, const std::uint8_t* sprite,
                            FrameBuffer& frame, const ClipRect& spriteClip) {
  const SpriteSpan span = clipSprite(x, y, w, h, spriteClip);
  if (span.empty()) return;
#if defined(MAROVEL_SIMD_AVX2)
  if (path == core::SimdForm::kAvx2 && haveAvx2())
    return addSpriteRowsAvx2(span, x, y, w, intensity, sprite, frame);
#endif
#if defined(MAROVEL_SIMD_SSE2)
  if (path != core::SimdForm::kReference)
    return addSpriteRows<addScaledBytesSse2>(span, x, y, w, intensity, sprite, frame);
#endif
  addSpriteRows<addScaledBytesReference>(span, x, y, w, intensity, sprite, frame);
}

void drawAdditiveSpriteReference(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                 std::uint32_t intensity, const std::uint8_t* sprite, FrameBuffer& frame,
                                 const ClipRect& spriteClip) {
  const MulTable& mul = sharedMulTable();
  const SpriteSpan span = clipSprite(x, y, w, h, spriteClip);
  if (span.empty()) return;
  for (std::int64_t row = span.y0; row < span.y1; ++row) {
    for (std::int64_t column = span.x0; column <= span.x1; ++column) {
      const std::uint8_t* in = sprite + ((row - y) * w + (column - x)) * 4;
      std::uint8_t* out = reinterpret_cast<std::uint8_t*>(frame.row(static_cast<int>(row)) + column);
      for (int b = 0; b < 4; ++b) {
        out[b] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, out[b] + mul.at(in[b], intensity)));
      }
    }
  }
}

void blendAlphaViewport(FrameBuffer& frame, const FrameBuffer& source) {
  blendPixels(core::SimdForm::kAvx2, frame.band(), source.band(), kBandPixels);
}

void blendAlphaRect(FrameBuffer& frame, const FrameBuffer& source, std::int32_t x, std::int32_t y,
                    std::int32_t w, std::int32_t h) {
  blendAlphaRectWith(core::SimdForm::kAvx2, frame, source, x, y, w, h);
}

void blendAlphaRectWith(core::SimdForm path, FrameBuffer& frame, const FrameBuffer& source, std::int32_t x,
                        std::int32_t y, std::int32_t w, std::int32_t h) {
  if (w <= 0) return;
  const std::size_t offset = static_cast<std::size_t>(y) * kFrameWidth + x;
  for (std::int32_t r = 0; r < h; ++r) {
    const std::size_t start = offset + static_cast<std::size_t>(r) * kFrameWidth;
    blendPixels(path, frame.pixels + start, source.pixels + start, static_cast<std::size_t>(w));
  }
}

void blendAlphaRectReference(FrameBuffer& frame, const FrameBuffer& source, std::int32_t x, std::int32_t y,
                             std::int32_t w, std::int32_t h) {
  const ShadeTable& shade = sharedShadeTable();
  for (std::int32_t r = y; r < y + h; ++r) {
    for (std::int32_t c = x; c < x + w; ++c) {
      const std::uint8_t* in = source.bytes() + (static_cast<std::size_t>(r) * kFrameWidth + c) * 4;
      std::uint8_t* out = frame.bytes() + (static_cast<std::size_t>(r) * kFrameWidth + c) * 4;
      const std::uint32_t a = in[3];
      if (a == 0) continue;
      for (int b = 0; b < 3; ++b) {
        out[b] = static_cast<std::uint8_t>(shade.at(a, in[b]) + shade.at(255 - a, out[b]));
      }
    }
  }
}

}  // namespace marovel::draw
