// sprites.cpp: additive sprites and alpha blends. The fast forms compute the table entries with
// 16-bit SSE2 arithmetic instead of reading the tables:
//   MulTable[s][i]   = (s * i) >> 8
//   ShadeTable[a][j] = (a * j) div 255 = (x + 1 + ((x + 1) >> 8)) >> 8 with x = a * j,
// which is exact for every x up to 255 * 255 (the tests check all 65,536 pairs).
#include "effects/sprites.hpp"

#include <algorithm>
#include <cstddef>

#include "core/tables.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace marovel::effects {
namespace {

constexpr std::uint32_t kSpareMask = 0xFF000000u;

// The drawn part of a sprite: frame columns [x0, x1] and rows [y0, y1), empty when x0 > x1 or
// y0 >= y1. Sums are formed in 64 bits so that no position can overflow.
struct SpriteSpan {
  std::int64_t x0, x1, y0, y1;
  bool empty() const { return x0 > x1 || y0 >= y1; }
};

SpriteSpan clipSprite(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                      const engine3d::ClipRect& clip) {
  const std::int64_t right = static_cast<std::int64_t>(x) + w;
  const std::int64_t bottom = static_cast<std::int64_t>(y) + h;
  if (x > clip.xMax || y > clip.yMax || right <= clip.xMin || bottom < clip.yMin) return {1, 0, 0, 0};
  return {std::max<std::int64_t>(x, clip.xMin), std::min<std::int64_t>(right - 1, clip.xMax),
          std::max<std::int64_t>(y, clip.yMin), std::min<std::int64_t>(bottom, clip.yMax)};
}

// Saturating add of (sprite byte * intensity) >> 8 over count bytes.
inline void addScaledBytes(std::uint8_t* out, const std::uint8_t* in, std::size_t count,
                           std::uint32_t intensity) {
  std::size_t k = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i scale = _mm_set1_epi16(static_cast<short>(intensity));
  for (; k + 16 <= count; k += 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + k));
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), scale), 8);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), scale), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_adds_epu8(f, _mm_packus_epi16(lo, hi)));
  }
#endif
  for (; k < count; ++k) {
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

// Alpha blend of count consecutive pixels of src over dst. Kept out of line: inlined with the
// band's constant count, GCC warns falsely about the (then dead) tail loop.
[[gnu::noinline]] void blendPixels(std::uint32_t* dst, const std::uint32_t* src, std::size_t count) {
  std::size_t k = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi16(1);
  const __m128i full = _mm_set1_epi16(255);
  const __m128i spare = _mm_set1_epi32(static_cast<int>(kSpareMask));
  auto div255 = [one](__m128i x) {
    x = _mm_add_epi16(x, one);
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
  };
  // Two pixels widened to 16-bit lanes: the blended colour lanes (the spare lane is dropped later).
  auto blendHalf = [&](__m128i s, __m128i d) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m128i inverse = _mm_sub_epi16(full, a);
    return _mm_add_epi16(div255(_mm_mullo_epi16(a, s)), div255(_mm_mullo_epi16(inverse, d)));
  };
  for (; k + 4 <= count; k += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + k));
    const __m128i lo = blendHalf(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
    const __m128i hi = blendHalf(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
    const __m128i mixed = _mm_packus_epi16(lo, hi);
    const __m128i result = _mm_or_si128(_mm_andnot_si128(spare, mixed), _mm_and_si128(spare, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), result);
  }
#endif
  for (; k < count; ++k) dst[k] = blendPixel(dst[k], src[k]);
}

}  // namespace

void drawAdditiveSprite(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                        std::uint32_t intensity, const std::uint8_t* sprite, core::FrameBuffer& frame,
                        const engine3d::ClipRect& spriteClip) {
  const SpriteSpan span = clipSprite(x, y, w, h, spriteClip);
  if (span.empty()) return;
  const std::size_t rowBytes = static_cast<std::size_t>(span.x1 - span.x0 + 1) * 4;
  for (std::int64_t row = span.y0; row < span.y1; ++row) {
    const std::uint8_t* in = sprite + ((row - y) * w + (span.x0 - x)) * 4;
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(frame.row(static_cast<int>(row)) + span.x0);
    addScaledBytes(out, in, rowBytes, intensity);
  }
}

void drawAdditiveSpriteReference(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                 std::uint32_t intensity, const std::uint8_t* sprite,
                                 core::FrameBuffer& frame, const engine3d::ClipRect& spriteClip) {
  const core::MulTable& mul = core::sharedMulTable();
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

void blendAlphaViewport(core::FrameBuffer& frame, const core::FrameBuffer& source) {
  blendPixels(frame.band(), source.band(), core::kBandPixels);
}

void blendAlphaRect(core::FrameBuffer& frame, const core::FrameBuffer& source, std::int32_t x,
                    std::int32_t y, std::int32_t w, std::int32_t h) {
  if (w <= 0) return;
  const std::size_t offset = static_cast<std::size_t>(y) * core::kFrameWidth + x;
  for (std::int32_t r = 0; r < h; ++r) {
    const std::size_t start = offset + static_cast<std::size_t>(r) * core::kFrameWidth;
    blendPixels(frame.pixels + start, source.pixels + start, static_cast<std::size_t>(w));
  }
}

void blendAlphaRectReference(core::FrameBuffer& frame, const core::FrameBuffer& source,
                             std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  const core::ShadeTable& shade = core::sharedShadeTable();
  for (std::int32_t r = y; r < y + h; ++r) {
    for (std::int32_t c = x; c < x + w; ++c) {
      const std::uint8_t* in = source.bytes() + (static_cast<std::size_t>(r) * core::kFrameWidth + c) * 4;
      std::uint8_t* out = frame.bytes() + (static_cast<std::size_t>(r) * core::kFrameWidth + c) * 4;
      const std::uint32_t a = in[3];
      if (a == 0) continue;
      for (int b = 0; b < 3; ++b) {
        out[b] = static_cast<std::uint8_t>(shade.at(a, in[b]) + shade.at(255 - a, out[b]));
      }
    }
  }
}

}  // namespace marovel::effects
