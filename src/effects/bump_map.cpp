// bump_map.cpp: offset bump mapping. For plane position (j, i), i = 1..358 and j = 1..638, the
// vertical and horizontal height differences displace the texture lookup; the result lands one
// pixel up and to the left, at band pixel (j - 1, i - 1). The fast forms do eight positions a
// step (AVX2) or four (SSE2); the plain form is the reference they are tested against.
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

// Four positions a step in SSE2 (each instruction one of wasm SIMD128's), lane for lane the AVX2
// form: the range tests as signed compares of the values with their top bit flipped, the texels
// read one by one, the invalid lanes' pixels kept.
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
    const __m128i row = _mm_set1_epi32(i);
    int j = 1;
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
