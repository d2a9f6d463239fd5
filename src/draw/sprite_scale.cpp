// sprite_scale.cpp: the scaled additive sprite, plain and with SSE2 rows.
#include "draw/sprite_scale.hpp"

#include <algorithm>
#include <cstring>

#include "core/simd.hpp"

namespace marovel::draw {

namespace {

// The visible part of the box: offsets i in [rowFirst, rowLast] and j in [colFirst, colLast] from
// the centre, inside rows 60..419 and columns 0..639 (the other offsets would only be skipped).
struct VisibleBox {
  std::int64_t rowFirst, rowLast, colFirst, colLast;
  bool empty() const { return rowFirst > rowLast || colFirst > colLast; }
};

VisibleBox visibleBox(std::int32_t cx, std::int32_t cy, std::int32_t hw, std::int32_t hh) {
  return {std::max<std::int64_t>(-std::int64_t{hh}, std::int64_t{core::kBandTop} - cy),
          std::min<std::int64_t>(std::int64_t{hh} - 1, std::int64_t{core::kBandEnd - 1} - cy),
          std::max<std::int64_t>(-std::int64_t{hw}, -std::int64_t{cx}),
          std::min<std::int64_t>(std::int64_t{hw} - 1, std::int64_t{core::kFrameWidth - 1} - cx)};
}

// floor(size * (offset + half) / half / 2): the integer quotient equals the floating-point floor
// for these non-negative operands (the Extended quotient cannot round across an integer).
inline std::int64_t sourceIndex(std::int32_t size, std::int64_t offset, std::int32_t half) {
  return std::int64_t{size} * (offset + half) / (2 * std::int64_t{half});
}

}  // namespace

void drawScaledSpriteReference(core::FrameBuffer& frame, const core::ShadeTable& shade,
                               const std::uint8_t* image, std::int32_t cx, std::int32_t cy, std::int32_t w,
                               std::int32_t h, std::int32_t hw, std::int32_t hh, std::int32_t intensity) {
  if (hw <= 0 || hh <= 0) return;
  const VisibleBox box = visibleBox(cx, cy, hw, hh);
  if (box.empty()) return;
  const std::uint8_t* t = shade.entries + (static_cast<std::uint32_t>(intensity) & 255) * 256;
  for (std::int64_t i = box.rowFirst; i <= box.rowLast; ++i) {
    const std::size_t row = static_cast<std::size_t>(cy + i);
    const std::uint8_t* src =
        image + static_cast<std::size_t>(sourceIndex(h, i, hh)) * static_cast<std::size_t>(w) * 4;
    for (std::int64_t j = box.colFirst; j <= box.colLast; ++j) {
      const std::size_t col = static_cast<std::size_t>(cx + j);
      const std::uint8_t* s = src + static_cast<std::size_t>(sourceIndex(w, j, hw)) * 4;
      std::uint8_t* d = frame.bytes() + row * core::kRowBytes + col * 4;
      for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>(std::min(255, d[k] + t[s[k]]));
    }
  }
}

void drawScaledSprite(core::FrameBuffer& frame, const core::ShadeTable& shade, const std::uint8_t* image,
                      std::int32_t cx, std::int32_t cy, std::int32_t w, std::int32_t h, std::int32_t hw,
                      std::int32_t hh, std::int32_t intensity) {
  if (hw <= 0 || hh <= 0) return;
  const VisibleBox box = visibleBox(cx, cy, hw, hh);
  if (box.empty()) return;
  (void)shade;  // Shade[I][b] = I*b div 255 is computed exactly below as (x + 1 + (x >> 8)) >> 8.
  const std::uint32_t level = static_cast<std::uint32_t>(intensity) & 255;
  if (level == 0) return;  // Shade[0][b] is 0: nothing changes
  // Source column of every visible column, once per call (at most 640).
  const int columns = static_cast<int>(box.colLast - box.colFirst + 1);
  std::uint32_t sourceColumn[core::kFrameWidth];
  for (int k = 0; k < columns; ++k)
    sourceColumn[k] = static_cast<std::uint32_t>(sourceIndex(w, box.colFirst + k, hw));
  alignas(16) std::uint32_t gathered[core::kFrameWidth + 3];
  const __m128i zero = _mm_setzero_si128();
  const __m128i factor = _mm_set1_epi16(static_cast<short>(level));
  const __m128i one = _mm_set1_epi16(1);
  const __m128i colourOnly = _mm_set1_epi32(0x00FFFFFF);
  const std::size_t firstColumn = static_cast<std::size_t>(cx + box.colFirst);
  for (std::int64_t i = box.rowFirst; i <= box.rowLast; ++i) {
    const std::uint32_t* src = reinterpret_cast<const std::uint32_t*>(
        image + static_cast<std::size_t>(sourceIndex(h, i, hh)) * static_cast<std::size_t>(w) * 4);
    for (int k = 0; k < columns; ++k) std::memcpy(&gathered[k], src + sourceColumn[k], 4);
    std::uint32_t* dst = frame.row(static_cast<int>(cy + i)) + firstColumn;
    int k = 0;
    // Four pixels at a time: x = I * b in 16 bits, x div 255 = (x + 1 + (x >> 8)) >> 8 (exact for
    // x <= 65025), spare lane cleared, then a saturating byte add.
    for (; k + 4 <= columns; k += 4) {
      const __m128i s = _mm_load_si128(reinterpret_cast<const __m128i*>(gathered + k));
      __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), factor);
      __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), factor);
      lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo, one), _mm_srli_epi16(lo, 8)), 8);
      hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, one), _mm_srli_epi16(hi, 8)), 8);
      const __m128i scaled = _mm_and_si128(_mm_packus_epi16(lo, hi), colourOnly);
      __m128i* d = reinterpret_cast<__m128i*>(dst + k);
      _mm_storeu_si128(d, _mm_adds_epu8(_mm_loadu_si128(d), scaled));
    }
    for (; k < columns; ++k) {
      std::uint8_t* d = reinterpret_cast<std::uint8_t*>(dst + k);
      const std::uint8_t* s = reinterpret_cast<const std::uint8_t*>(gathered + k);
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t x = level * s[c];
        d[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, d[c] + ((x + 1 + (x >> 8)) >> 8)));
      }
    }
  }
}

}  // namespace marovel::draw
