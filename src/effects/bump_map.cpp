// bump_map.cpp: offset bump mapping. For plane position (j, i), i = 1..358 and j = 1..638, the
// vertical and horizontal height differences displace the texture lookup; the result lands one
// pixel up and to the left, at band pixel (j - 1, i - 1). The fast forms do eight positions a
// step (AVX2) or sixteen, then four (SSE2); the plain form is the reference they are tested against.
#include "effects/bump_map.hpp"

#include <algorithm>
#include <cstring>

#include "core/simd.hpp"

namespace marovel::effects {
namespace {

using core::kBandRows;
using core::kBandTop;
using core::kFrameWidth;

constexpr int kPlaneWidth = kFrameWidth;      // 640 bytes per plane row
constexpr int kPlaneRows = kBandRows;         // 360 plane rows
constexpr int kLastColumn = kPlaneWidth - 2;  // positions j = 1 .. 638
constexpr int kLastRow = kPlaneRows - 2;      // positions i = 1 .. 358

inline std::uint32_t drawnPixel(std::uint32_t old, std::uint32_t s) {
  return (old & 0xFF000000u) | ((s >> 1) << 16) | (s << 8) | (s >> 2);
}

inline std::uint32_t addedPixel(std::uint32_t old, std::uint32_t s) {
  const std::uint32_t d = s >> 2;
  const std::uint32_t blue = std::min<std::uint32_t>(255, (old & 0xFF) + d);
  const std::uint32_t green = std::min<std::uint32_t>(255, ((old >> 8) & 0xFF) + (d >> 2));
  const std::uint32_t red = std::min<std::uint32_t>(255, ((old >> 16) & 0xFF) + (d >> 1));
  return (old & 0xFF000000u) | (red << 16) | (green << 8) | blue;
}

// Positions j = first .. last of plane row i, one at a time. The two range tests are single
// unsigned compares: a negative displacement wraps to a huge value and is skipped like one past
// the end.
template <bool kAdd>
void bumpRowReference(std::uint32_t* out, const std::uint8_t* heights, const std::uint8_t* texture, int i,
                      int first, int last) {
  const std::uint8_t* above = heights + (i - 1) * kPlaneWidth;
  const std::uint8_t* here = heights + i * kPlaneWidth;
  const std::uint8_t* below = heights + (i + 1) * kPlaneWidth;
  for (int j = first; j <= last; ++j) {
    const std::uint32_t v = static_cast<std::uint32_t>(i + above[j] - below[j]);
    if (v >= static_cast<std::uint32_t>(kPlaneRows)) continue;
    const std::uint32_t u = static_cast<std::uint32_t>(j + here[j - 1] - here[j + 1]);
    if (u >= static_cast<std::uint32_t>(kPlaneWidth)) continue;
    const std::uint32_t s = texture[v * kPlaneWidth + u];
    out[j - 1] = kAdd ? addedPixel(out[j - 1], s) : drawnPixel(out[j - 1], s);
  }
}

// With a base colour, each band row is filled with it just before the pass reaches it (while the
// row is in the cache), and the rows the pass never writes after it: the same pixels as filling
// the whole band first, without a pass of its own over memory.
void fillRow(core::FrameBuffer& frame, int bandRow, const std::uint32_t* base) {
  if (base != nullptr) core::fillPixels(frame.row(kBandTop + bandRow), kFrameWidth, *base);
}

void fillRowsAfterPass(core::FrameBuffer& frame, const std::uint32_t* base) {
  for (int r = kLastRow; r < kPlaneRows; ++r) fillRow(frame, r, base);
}

template <bool kAdd>
void bumpReference(core::FrameBuffer& frame, const std::uint8_t* heights, const std::uint8_t* texture,
                   const std::uint32_t* base) {
  for (int i = 1; i <= kLastRow; ++i) {
    fillRow(frame, i - 1, base);
    bumpRowReference<kAdd>(frame.row(kBandTop + i - 1), heights, texture, i, 1, kLastColumn);
  }
  fillRowsAfterPass(frame, base);
}

#if defined(MAROVEL_SIMD_AVX2)
[[gnu::target("avx2")]] inline __m256i widenBytes(const std::uint8_t* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// Eight positions a step: the displacements in 32-bit lanes, the eight texels read one by one
// (a gather instruction was slower on the machines measured), then the pixels of the valid lanes.
template <bool kAdd>
[[gnu::target("avx2")]] void bumpAvx2(core::FrameBuffer& frame, const std::uint8_t* heights,
                                      const std::uint8_t* texture, const std::uint32_t* base) {
  const __m256i laneOffsets = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i lastRow = _mm256_set1_epi32(kPlaneRows - 1);
  const __m256i lastColumn = _mm256_set1_epi32(kPlaneWidth - 1);
  const __m256i eight = _mm256_set1_epi32(8);
  const __m256i spare = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  for (int i = 1; i <= kLastRow; ++i) {
    const std::uint8_t* above = heights + (i - 1) * kPlaneWidth;
    const std::uint8_t* here = heights + i * kPlaneWidth;
    const std::uint8_t* below = heights + (i + 1) * kPlaneWidth;
    fillRow(frame, i - 1, base);
    std::uint32_t* out = frame.row(kBandTop + i - 1);
    const __m256i row = _mm256_set1_epi32(i);
    int j = 1;
    __m256i column = _mm256_add_epi32(_mm256_set1_epi32(j), laneOffsets);
    for (; j + 7 <= kLastColumn; j += 8, column = _mm256_add_epi32(column, eight)) {
      const __m256i v = _mm256_sub_epi32(_mm256_add_epi32(row, widenBytes(above + j)), widenBytes(below + j));
      const __m256i u =
          _mm256_sub_epi32(_mm256_add_epi32(column, widenBytes(here + j - 1)), widenBytes(here + j + 1));
      // Unsigned range tests: v <= 359 and u <= 639 exactly when min(v, limit) == v.
      const __m256i valid = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(v, lastRow), v),
                                             _mm256_cmpeq_epi32(_mm256_min_epu32(u, lastColumn), u));
      // Invalid lanes read texel 0 and are masked off again.
      const __m256i index = _mm256_and_si256(
          _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(v, 9), _mm256_slli_epi32(v, 7)), u), valid);
      alignas(32) std::uint32_t at[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
      // Built in registers: a vector load of eight separate byte stores would wait for them.
      const __m256i s =
          _mm256_and_si256(_mm256_setr_epi32(texture[at[0]], texture[at[1]], texture[at[2]], texture[at[3]],
                                             texture[at[4]], texture[at[5]], texture[at[6]], texture[at[7]]),
                           valid);
      __m256i* target = reinterpret_cast<__m256i*>(out + j - 1);
      const __m256i old = _mm256_loadu_si256(target);
      if constexpr (kAdd) {
        // Invalid lanes gathered 0, so they add nothing.
        const __m256i d = _mm256_srli_epi32(s, 2);
        const __m256i add = _mm256_or_si256(_mm256_or_si256(d, _mm256_slli_epi32(_mm256_srli_epi32(d, 2), 8)),
                                            _mm256_slli_epi32(_mm256_srli_epi32(d, 1), 16));
        _mm256_storeu_si256(target, _mm256_adds_epu8(old, add));
      } else {
        const __m256i colour =
            _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(s, 2), _mm256_slli_epi32(s, 8)),
                            _mm256_slli_epi32(_mm256_srli_epi32(s, 1), 16));
        const __m256i drawn = _mm256_or_si256(_mm256_and_si256(old, spare), colour);
        _mm256_storeu_si256(target, _mm256_blendv_epi8(old, drawn, valid));
      }
    }
    bumpRowReference<kAdd>(out, heights, texture, i, j, kLastColumn);
  }
  fillRowsAfterPass(frame, base);
}
#endif

#if defined(MAROVEL_SIMD_SSE2)
// Four bytes from p in the four 32-bit lanes.
inline __m128i widenBytesSse2(const std::uint8_t* p) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  const __m128i zero = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), zero), zero);
}

// The texel indices of eight positions (one per 16-bit lane of v and u, both already zero where
// the lookup is invalid) as v * 640 + u in four 32-bit lanes each: one multiply-add per four.
inline void texelIndices(__m128i v, __m128i u, __m128i& low, __m128i& high) {
  const __m128i weights = _mm_set1_epi32(kPlaneWidth | (1 << 16));  // (640, 1) in each lane pair
  low = _mm_madd_epi16(_mm_unpacklo_epi16(v, u), weights);
  high = _mm_madd_epi16(_mm_unpackhi_epi16(v, u), weights);
}

// Sixteen positions j .. j + 15 of plane row i in SSE2 (each instruction one of wasm SIMD128's),
// the same pixels as bumpRowReference. The four height rows are read sixteen bytes at a time and
// the displacements worked out in 16-bit lanes: v = i + above - below lies in [i - 255, i + 255]
// and u = j + left - right in [j - 255, j + 255], both within -254 .. 893, so no lane overflows.
// The range tests are unsigned (a negative value is 65,281 or more there): v <= 359 exactly when
// v minus 359 with unsigned saturation is 0, and u likewise against 639. The texels are read one
// by one into the bytes of one vector; invalid lanes read texel 0 and are masked off again.
template <bool kAdd>
inline void bumpSixteenSse2(std::uint32_t* out, const std::uint8_t* above, const std::uint8_t* here,
                            const std::uint8_t* below, const std::uint8_t* texture, __m128i row,
                            __m128i column) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above));
  const __m128i down = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below));
  const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here - 1));
  const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here + 1));
  const __m128i eight = _mm_set1_epi16(8);
  const __m128i lastRow = _mm_set1_epi16(kPlaneRows - 1);
  const __m128i lastColumn = _mm_set1_epi16(kPlaneWidth - 1);
  __m128i valid[2], index[4];
  for (int half = 0; half < 2; ++half) {
    const __m128i a = half == 0 ? _mm_unpacklo_epi8(up, zero) : _mm_unpackhi_epi8(up, zero);
    const __m128i b = half == 0 ? _mm_unpacklo_epi8(down, zero) : _mm_unpackhi_epi8(down, zero);
    const __m128i l = half == 0 ? _mm_unpacklo_epi8(left, zero) : _mm_unpackhi_epi8(left, zero);
    const __m128i r = half == 0 ? _mm_unpacklo_epi8(right, zero) : _mm_unpackhi_epi8(right, zero);
    const __m128i columns = half == 0 ? column : _mm_add_epi16(column, eight);
    const __m128i v = _mm_sub_epi16(_mm_add_epi16(row, a), b);
    const __m128i u = _mm_sub_epi16(_mm_add_epi16(columns, l), r);
    valid[half] = _mm_and_si128(_mm_cmpeq_epi16(_mm_subs_epu16(v, lastRow), zero),
                                _mm_cmpeq_epi16(_mm_subs_epu16(u, lastColumn), zero));
    texelIndices(_mm_and_si128(v, valid[half]), _mm_and_si128(u, valid[half]), index[2 * half],
                 index[2 * half + 1]);
  }
  alignas(16) std::uint32_t at[16];
  for (int k = 0; k < 4; ++k) _mm_store_si128(reinterpret_cast<__m128i*>(at + 4 * k), index[k]);
  // The valid lanes' masks as bytes (each 16-bit mask is 0 or -1, which packing keeps).
  const __m128i validBytes = _mm_packs_epi16(valid[0], valid[1]);
  const __m128i s =
      _mm_and_si128(_mm_setr_epi8(static_cast<char>(texture[at[0]]), static_cast<char>(texture[at[1]]),
                                  static_cast<char>(texture[at[2]]), static_cast<char>(texture[at[3]]),
                                  static_cast<char>(texture[at[4]]), static_cast<char>(texture[at[5]]),
                                  static_cast<char>(texture[at[6]]), static_cast<char>(texture[at[7]]),
                                  static_cast<char>(texture[at[8]]), static_cast<char>(texture[at[9]]),
                                  static_cast<char>(texture[at[10]]), static_cast<char>(texture[at[11]]),
                                  static_cast<char>(texture[at[12]]), static_cast<char>(texture[at[13]]),
                                  static_cast<char>(texture[at[14]]), static_cast<char>(texture[at[15]])),
                    validBytes);
  // Bytes shifted right by k: 16-bit shifts with the bits from the neighbouring byte masked off.
  auto shiftBytes = [](__m128i x, int k, int mask) {
    return _mm_and_si128(_mm_srli_epi16(x, k), _mm_set1_epi8(static_cast<char>(mask)));
  };
  // The sixteen pixels' blue, green and red bytes (spare byte 0), four pixels to a vector.
  __m128i blue, green, red;
  if constexpr (kAdd) {
    blue = shiftBytes(s, 2, 0x3F);   // d = s >> 2
    green = shiftBytes(s, 4, 0x0F);  // d >> 2
    red = shiftBytes(s, 3, 0x1F);    // d >> 1
  } else {
    blue = shiftBytes(s, 2, 0x3F);
    green = s;
    red = shiftBytes(s, 1, 0x7F);
  }
  const __m128i blueGreen[2] = {_mm_unpacklo_epi8(blue, green), _mm_unpackhi_epi8(blue, green)};
  const __m128i redSpare[2] = {_mm_unpacklo_epi8(red, zero), _mm_unpackhi_epi8(red, zero)};
  for (int k = 0; k < 4; ++k) {
    const __m128i colour = (k & 1) == 0 ? _mm_unpacklo_epi16(blueGreen[k >> 1], redSpare[k >> 1])
                                        : _mm_unpackhi_epi16(blueGreen[k >> 1], redSpare[k >> 1]);
    __m128i* target = reinterpret_cast<__m128i*>(out + 4 * k);
    const __m128i old = _mm_loadu_si128(target);
    if constexpr (kAdd) {
      // Invalid lanes read 0, so they add nothing.
      _mm_storeu_si128(target, _mm_adds_epu8(old, colour));
    } else {
      // The pixel's lane mask: its position's 16-bit mask widened to 32 bits.
      const __m128i halfMask = valid[k >> 1];
      const __m128i keep =
          (k & 1) == 0 ? _mm_unpacklo_epi16(halfMask, halfMask) : _mm_unpackhi_epi16(halfMask, halfMask);
      const __m128i drawn =
          _mm_or_si128(_mm_and_si128(old, _mm_set1_epi32(static_cast<int>(0xFF000000u))), colour);
      _mm_storeu_si128(target, _mm_or_si128(_mm_and_si128(keep, drawn), _mm_andnot_si128(keep, old)));
    }
  }
}

// Four positions a step in SSE2 (each instruction one of wasm SIMD128's), lane for lane the AVX2
// form: the range tests as signed compares of the values with their top bit flipped, the texels
// read one by one, the invalid lanes' pixels kept. Sixteen at a time first (bumpSixteenSse2),
// this for the row's last few.
template <bool kAdd>
void bumpSse2(core::FrameBuffer& frame, const std::uint8_t* heights, const std::uint8_t* texture,
              const std::uint32_t* base) {
  const __m128i laneOffsets = _mm_setr_epi32(0, 1, 2, 3);
  const __m128i flip = _mm_set1_epi32(INT32_MIN);
  const __m128i rowsEnd = _mm_xor_si128(_mm_set1_epi32(kPlaneRows), flip);      // v < 360
  const __m128i columnsEnd = _mm_xor_si128(_mm_set1_epi32(kPlaneWidth), flip);  // u < 640
  const __m128i four = _mm_set1_epi32(4);
  const __m128i spare = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (int i = 1; i <= kLastRow; ++i) {
    const std::uint8_t* above = heights + (i - 1) * kPlaneWidth;
    const std::uint8_t* here = heights + i * kPlaneWidth;
    const std::uint8_t* below = heights + (i + 1) * kPlaneWidth;
    fillRow(frame, i - 1, base);
    std::uint32_t* out = frame.row(kBandTop + i - 1);
    int j = 1;
    {
      const __m128i row16 = _mm_set1_epi16(static_cast<short>(i));
      const __m128i sixteen = _mm_set1_epi16(16);
      __m128i column16 =
          _mm_add_epi16(_mm_set1_epi16(static_cast<short>(j)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
      for (; j + 15 <= kLastColumn; j += 16, column16 = _mm_add_epi16(column16, sixteen))
        bumpSixteenSse2<kAdd>(out + j - 1, above + j, here + j, below + j, texture, row16, column16);
    }
    const __m128i row = _mm_set1_epi32(i);
    __m128i column = _mm_add_epi32(_mm_set1_epi32(j), laneOffsets);
    for (; j + 3 <= kLastColumn; j += 4, column = _mm_add_epi32(column, four)) {
      const __m128i v =
          _mm_sub_epi32(_mm_add_epi32(row, widenBytesSse2(above + j)), widenBytesSse2(below + j));
      const __m128i u =
          _mm_sub_epi32(_mm_add_epi32(column, widenBytesSse2(here + j - 1)), widenBytesSse2(here + j + 1));
      const __m128i valid = _mm_and_si128(_mm_cmpgt_epi32(rowsEnd, _mm_xor_si128(v, flip)),
                                          _mm_cmpgt_epi32(columnsEnd, _mm_xor_si128(u, flip)));
      // Invalid lanes read texel 0 and are masked off again.
      const __m128i index =
          _mm_and_si128(_mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(v, 9), _mm_slli_epi32(v, 7)), u), valid);
      alignas(16) std::uint32_t at[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
      const __m128i s = _mm_and_si128(
          _mm_setr_epi32(texture[at[0]], texture[at[1]], texture[at[2]], texture[at[3]]), valid);
      __m128i* target = reinterpret_cast<__m128i*>(out + j - 1);
      const __m128i old = _mm_loadu_si128(target);
      if constexpr (kAdd) {
        // Invalid lanes read 0, so they add nothing.
        const __m128i d = _mm_srli_epi32(s, 2);
        const __m128i add = _mm_or_si128(_mm_or_si128(d, _mm_slli_epi32(_mm_srli_epi32(d, 2), 8)),
                                         _mm_slli_epi32(_mm_srli_epi32(d, 1), 16));
        _mm_storeu_si128(target, _mm_adds_epu8(old, add));
      } else {
        const __m128i colour = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(s, 2), _mm_slli_epi32(s, 8)),
                                            _mm_slli_epi32(_mm_srli_epi32(s, 1), 16));
        const __m128i drawn = _mm_or_si128(_mm_and_si128(old, spare), colour);
        _mm_storeu_si128(target, _mm_or_si128(_mm_and_si128(valid, drawn), _mm_andnot_si128(valid, old)));
      }
    }
    bumpRowReference<kAdd>(out, heights, texture, i, j, kLastColumn);
  }
  fillRowsAfterPass(frame, base);
}
#endif

template <bool kAdd>
void bump(core::SimdForm path, core::FrameBuffer& frame, const std::uint8_t* heights,
          const std::uint8_t* texture, const std::uint32_t* base = nullptr) {
#if defined(MAROVEL_SIMD_AVX2)
  if (path == core::SimdForm::kAvx2 && core::haveAvx2()) return bumpAvx2<kAdd>(frame, heights, texture, base);
#endif
#if defined(MAROVEL_SIMD_SSE2)
  if (path != core::SimdForm::kReference) return bumpSse2<kAdd>(frame, heights, texture, base);
#endif
  bumpReference<kAdd>(frame, heights, texture, base);
}

}  // namespace

void drawBumpMap(core::FrameBuffer& frame, const std::uint8_t* heights, const std::uint8_t* texture) {
  bump<false>(core::SimdForm::kAvx2, frame, heights, texture);
}

void addBumpMap(core::FrameBuffer& frame, const std::uint8_t* heights, const std::uint8_t* texture) {
  bump<true>(core::SimdForm::kAvx2, frame, heights, texture);
}

void drawBumpMapOnFill(core::FrameBuffer& frame, const std::uint8_t* heights, const std::uint8_t* texture,
                       std::uint32_t base) {
  bump<false>(core::SimdForm::kAvx2, frame, heights, texture, &base);
}

void addBumpMapOnFill(core::FrameBuffer& frame, const std::uint8_t* heights, const std::uint8_t* texture,
                      std::uint32_t base) {
  bump<true>(core::SimdForm::kAvx2, frame, heights, texture, &base);
}

void bumpMapWith(core::SimdForm path, bool add, core::FrameBuffer& frame, const std::uint8_t* heights,
                 const std::uint8_t* texture, const std::uint32_t* base) {
  if (add) return bump<true>(path, frame, heights, texture, base);
  bump<false>(path, frame, heights, texture, base);
}

void drawBumpMapReference(core::FrameBuffer& frame, const std::uint8_t* heights,
                          const std::uint8_t* texture) {
  bumpReference<false>(frame, heights, texture, nullptr);
}

void addBumpMapReference(core::FrameBuffer& frame, const std::uint8_t* heights, const std::uint8_t* texture) {
  bumpReference<true>(frame, heights, texture, nullptr);
}

}  // namespace marovel::effects
