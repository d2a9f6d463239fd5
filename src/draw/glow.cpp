// glow.cpp: glow dots, the shared glow-line walker and the additive line.
#include "draw/glow.hpp"

#include <algorithm>
#include <cstring>

#include "core/simd.hpp"
#include "core/wrap_int.hpp"
#include "draw/blend.hpp"
#include "draw/line_steps.hpp"

namespace marovel::draw {

namespace {

// The template argument that picks a walker's plain (reference) form.
constexpr bool kReferenceForm = true;

constexpr fixed16_t kGlowXMax = 638 * kFixOne;               // a dot lights x>>16 and x>>16 + 1
constexpr fixed16_t kRejectYMin = core::kBandTop * kFixOne;  // 60.0
// NOTE: the per-dot bound is two pixels below the trivial reject's 418.0 (glowLineOffScreen), so dots whose
// top row is 419 or 420 still draw and rows 420 and 421 can receive glow from dots at the band's edge.
constexpr fixed16_t kDotYMax = 420 * kFixOne;
constexpr fixed16_t kHalfPixel = 0x8000;

using core::wrapAdd;
using core::wrapMul;
using core::wrapSub;

// The four pixel values of a dot: top-left, top-right, bottom-left, bottom-right.
struct DotValues {
  std::uint8_t v00, v10, v01, v11;
};

inline DotValues dotValues(const std::uint8_t* t, fixed16_t x, fixed16_t y, glow8_t intensity) {
  const std::uint32_t fx = (static_cast<std::uint32_t>(x) >> 8) & 255;
  const std::uint32_t fy = (static_cast<std::uint32_t>(y) >> 8) & 255;
  const std::uint32_t row = ((static_cast<std::uint32_t>(intensity) >> 8) & 255) << 8;
  const std::uint32_t top = (255 - fy) << 8;
  const std::uint32_t bottom = fy << 8;
  return {t[row + t[top + 255 - fx]], t[row + t[top + fx]], t[row + t[bottom + 255 - fx]],
          t[row + t[bottom + fx]]};
}

// The plain form: each colour byte compared and raised on its own.
inline void maxColourReference(std::uint8_t* p, std::uint8_t v) {
  if (p[0] < v) p[0] = v;
  if (p[1] < v) p[1] = v;
  if (p[2] < v) p[2] = v;
}

// The pixel as one word, raised byte by byte to (v, v, v, 0) at once: the spare byte keeps its
// value, and there is no branch on what the frame holds. Whole-pixel loads and stores, so the
// next dot's read of a pixel this one wrote is forwarded from the store.
inline void maxColour(std::uint8_t* p, std::uint8_t v) {
#if defined(MAROVEL_SIMD_SSE2)
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  const __m128i raised = _mm_max_epu8(_mm_cvtsi32_si128(static_cast<int>(word)),
                                      _mm_cvtsi32_si128(static_cast<int>(v * 0x010101u)));
  word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(raised));
  std::memcpy(p, &word, sizeof word);
#else
  p[0] = std::max(p[0], v);
  p[1] = std::max(p[1], v);
  p[2] = std::max(p[2], v);
#endif
}

inline void maxSpare(std::uint8_t* p, std::uint8_t v) { p[3] = std::max(p[3], v); }

inline std::uint8_t* dotAddress(core::FrameBuffer& frame, fixed16_t x, fixed16_t y) {
  const std::size_t cx = static_cast<std::size_t>(x >> kFixShift);
  const std::size_t cy = static_cast<std::size_t>(y >> kFixShift);
  return frame.bytes() + cy * core::kRowBytes + cx * 4;
}

template <bool kReference = false>
inline void glowDot(core::FrameBuffer& frame, const std::uint8_t* t, fixed16_t x, fixed16_t y,
                    glow8_t intensity) {
  const DotValues v = dotValues(t, x, y, intensity);
  std::uint8_t* p = dotAddress(frame, x, y);
  if constexpr (kReference) {
    maxColourReference(p, v.v00);
    maxColourReference(p + 4, v.v10);
    maxColourReference(p + core::kRowBytes, v.v01);
    maxColourReference(p + core::kRowBytes + 4, v.v11);
  } else {
    maxColour(p, v.v00);
    maxColour(p + 4, v.v10);
    maxColour(p + core::kRowBytes, v.v01);
    maxColour(p + core::kRowBytes + 4, v.v11);
  }
}

inline void alphaGlowDot(core::FrameBuffer& frame, const std::uint8_t* t, fixed16_t x, fixed16_t y,
                         glow8_t intensity) {
  const DotValues v = dotValues(t, x, y, intensity);
  std::uint8_t* p = dotAddress(frame, x, y);
  maxSpare(p, v.v00);
  maxSpare(p + 4, v.v10);
  maxSpare(p + core::kRowBytes, v.v01);
  maxSpare(p + core::kRowBytes + 4, v.v11);
}

// A glow line measured: n + 1 dots from (x0, y0), intensity i0 and depth z0, in truncated steps
// sx, sy, si and sz, all wrapping in 32 bits.
struct GlowWalk {
  fixed16_t x0, y0;
  std::int32_t z0;
  glow8_t i0;
  std::int32_t sx, sy, si, sz, n;
};

// Measures the line from (x0, y0) to (x1, y1); false when it draws nothing (wholly beyond an edge,
// or no step). The plain form measures and divides in Extended and 64 bits.
template <bool kReference = false>
inline bool measureGlowLine(fixed16_t x0, fixed16_t y0, std::int32_t z0, glow8_t i0, fixed16_t x1,
                            fixed16_t y1, std::int32_t z1, glow8_t i1, GlowWalk& w) {
  if (glowLineOffScreen(x0, y0, x1, y1)) return false;
  const std::int32_t dx = wrapSub(x1, x0);
  const std::int32_t dy = wrapSub(y1, y0);
  const std::int32_t n = kReference ? lineStepCountReference(dx, dy) : lineStepCount(dx, dy);
  if (n <= 0) return false;
  const auto step = [n](std::int32_t d) { return kReference ? lineStepReference(d, n) : lineStep(d, n); };
  w = {x0, y0, z0, i0, step(dx), step(dy), step(wrapSub(i1, i0)), step(wrapSub(z1, z0)), n};
  return true;
}

// The walker shared by the three glow lines: each dot drawn by dot(x, y, i, z) when
// 0 <= x <= 638.0 and 60.0 <= y <= 420.0.
template <typename Dot>
inline void walkGlowLine(const GlowWalk& w, Dot dot) {
  std::int32_t x = w.x0, y = w.y0, i = w.i0, z = w.z0;
  for (std::int32_t k = 0; k <= w.n; ++k) {
    if (x >= 0 && x <= kGlowXMax && y >= kRejectYMin && y <= kDotYMax) dot(x, y, i, z);
    x = wrapAdd(x, w.sx);
    y = wrapAdd(y, w.sy);
    i = wrapAdd(i, w.si);
    z = wrapAdd(z, w.sz);
  }
}

// What a glow line raises: the colour bytes, the spare bytes, or the spare bytes where the depth
// buffer is farther than the dot.
enum class GlowKind { kColour, kSpare, kDepthSpare };

// Lines shorter than this many steps are walked dot by dot: a vector walker's setting up costs
// more than it saves on a handful of dots.
constexpr std::int32_t kShortLine = 16;

#if defined(MAROVEL_SIMD_SSE2)

// A batch of dots for the SSE2 walker: each dot's pixel offset and its two pixel pairs, the top
// pair and the bottom one (eight bytes each: the values spread over the bytes the dot raises, zero
// elsewhere). A lane of a group of four that draws nothing stands as offset 0 with zero pairs:
// raising the frame's first pixels to their own values leaves them as they are.
struct GlowBatchSse2 {
  static constexpr int kSize = 256;
  alignas(16) std::uint32_t offset[kSize];
  alignas(16) std::uint64_t top[kSize];
  alignas(16) std::uint64_t bottom[kSize];
  int count = 0;
};

// Raises the batch's pixel pairs, the dots four apart first (phase by phase): neighbouring dots
// share pixels, and in walking order each dot's loads would wait for the previous dot's stores.
// Raising a byte to the larger value does not depend on the order, so the frame ends exactly as
// the dot-by-dot walk leaves it.
inline void flushGlowBatchSse2(std::uint8_t* base, GlowBatchSse2& batch) {
  for (int phase = 0; phase < 4; ++phase) {
    for (int j = phase; j < batch.count; j += 4) {
      auto* p = reinterpret_cast<__m128i*>(base + batch.offset[j]);
      auto* q = reinterpret_cast<__m128i*>(base + batch.offset[j] + core::kRowBytes);
      const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(batch.top + j));
      const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(batch.bottom + j));
      _mm_storel_epi64(p, _mm_max_epu8(_mm_loadl_epi64(p), top));
      _mm_storel_epi64(q, _mm_max_epu8(_mm_loadl_epi64(q), bottom));
    }
  }
  batch.count = 0;
}

// (a * b) div 255 per 16-bit lane, for a and b below 256: x div 255 = (y + (y >> 8)) >> 8 with
// y = x + 1, as the sprites form it (y + (y >> 8) stays below 2^16). Adds and shifts, which wasm's
// vectors have, rather than a high multiply.
inline __m128i shade16Sse2(__m128i a, __m128i b) {
  const __m128i y = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(1));
  return _mm_srli_epi16(_mm_add_epi16(y, _mm_srli_epi16(y, 8)), 8);
}

// Two 16-bit lanes per 32-bit lane: v in the low one and w in the high one.
inline __m128i twoHalves(__m128i v, __m128i w) { return _mm_or_si128(v, _mm_slli_epi32(w, 16)); }

// Four dots' pixel pairs from one 16-bit value per pixel (left, right, left, right, ... for dots
// 0 to 3, each below 256): the pairs of dots 0 and 1 in low, of dots 2 and 3 in high, each
// value in the bytes a dot raises (blue, green and red, or the spare byte).
template <GlowKind Kind>
inline void pixelPairsSse2(__m128i values, __m128i& low, __m128i& high) {
  if constexpr (Kind == GlowKind::kColour) {
    // v * 0x0101 in each 16-bit lane, then v beside it: v * 0x010101 per pixel.
    const __m128i doubled = _mm_or_si128(values, _mm_slli_epi16(values, 8));
    low = _mm_unpacklo_epi16(doubled, values);
    high = _mm_unpackhi_epi16(doubled, values);
  } else {
    low = _mm_slli_epi32(_mm_unpacklo_epi16(_mm_setzero_si128(), values), 8);
    high = _mm_slli_epi32(_mm_unpackhi_epi16(_mm_setzero_si128(), values), 8);
  }
}

// The measured line's dots four at a time in SSE2 (every instruction one of wasm SIMD128's),
// with the same wrapping steps as the dot-by-dot walk: the dots' values are computed as the AVX2
// walker computes them, spread into pixel pairs in the vectors, and raised a batch at a time.
template <GlowKind Kind>
void walkGlowLineSse2(core::FrameBuffer& frame, const std::uint32_t* depth, const GlowWalk& w) {
  const std::int32_t sx = w.sx, sy = w.sy, si = w.si, sz = w.sz, n = w.n;
  const auto lanes = [](std::int32_t start, std::int32_t step) {
    return _mm_setr_epi32(start, wrapAdd(start, step), wrapAdd(start, wrapMul(step, 2)),
                          wrapAdd(start, wrapMul(step, 3)));
  };
  __m128i x = lanes(w.x0, sx), y = lanes(w.y0, sy), i = lanes(w.i0, si), z = lanes(w.z0, sz);
  const __m128i stepX = _mm_set1_epi32(wrapMul(sx, 4)), stepY = _mm_set1_epi32(wrapMul(sy, 4));
  const __m128i stepI = _mm_set1_epi32(wrapMul(si, 4)), stepZ = _mm_set1_epi32(wrapMul(sz, 4));
  const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
  const __m128i byte = _mm_set1_epi32(255);
  const __m128i sign = _mm_set1_epi32(INT32_MIN);
  const __m128i xLow = _mm_set1_epi32(-1), xHigh = _mm_set1_epi32(kGlowXMax + 1);
  const __m128i yLow = _mm_set1_epi32(kRejectYMin - 1), yHigh = _mm_set1_epi32(kDotYMax + 1);
  GlowBatchSse2 batch;
  std::uint8_t* base = frame.bytes();
  for (std::int32_t k = 0; k <= n; k += 4) {
    __m128i inside = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(x, xLow), _mm_cmpgt_epi32(xHigh, x)),
                                   _mm_and_si128(_mm_cmpgt_epi32(y, yLow), _mm_cmpgt_epi32(yHigh, y)));
    if (n - k < 3) inside = _mm_and_si128(inside, _mm_cmpgt_epi32(_mm_set1_epi32(n - k + 1), lane));
    if constexpr (Kind == GlowKind::kDepthSpare) {
      const int mask = _mm_movemask_ps(_mm_castsi128_ps(inside));
      if (mask != 0) {
        // The depth of the pixel nearest each visible dot (rounded), read one lane at a time.
        const __m128i half = _mm_set1_epi32(kHalfPixel);
        const __m128i nearX = _mm_srli_epi32(_mm_add_epi32(x, half), kFixShift);
        const __m128i nearY = _mm_srli_epi32(_mm_add_epi32(y, half), kFixShift);
        alignas(16) std::uint32_t index[4];
        _mm_store_si128(
            reinterpret_cast<__m128i*>(index),
            _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(nearY, 9), _mm_slli_epi32(nearY, 7)), nearX));
        alignas(16) std::uint32_t d[4] = {0, 0, 0, 0};
        for (int j = 0; j < 4; ++j)
          if (mask & (1 << j)) d[j] = depth[index[j]];
        const __m128i farther = _mm_cmpgt_epi32(
            _mm_xor_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(d)), sign), _mm_xor_si128(z, sign));
        inside = _mm_and_si128(inside, farther);
      }
    }
    if (_mm_movemask_ps(_mm_castsi128_ps(inside)) != 0) {
      const __m128i fx = _mm_and_si128(_mm_srli_epi32(x, 8), byte);
      const __m128i fy = _mm_and_si128(_mm_srli_epi32(y, 8), byte);
      const __m128i level = _mm_and_si128(_mm_srli_epi32(i, 8), byte);
      const __m128i gx = _mm_sub_epi32(byte, fx), gy = _mm_sub_epi32(byte, fy);
      // Per dot, the left and right pixel's weights in the two 16-bit halves of its lane: the
      // four values of a dot from two 16-bit products each, the same as the AVX2 walker's.
      const __m128i across = twoHalves(gx, fx);
      const __m128i levels = twoHalves(level, level);
      // The lanes that draw nothing get zero values, so their pairs are zero.
      const __m128i upper =
          _mm_and_si128(inside, shade16Sse2(levels, shade16Sse2(twoHalves(gy, gy), across)));
      const __m128i lower =
          _mm_and_si128(inside, shade16Sse2(levels, shade16Sse2(twoHalves(fy, fy), across)));
      __m128i pairs[4];
      pixelPairsSse2<Kind>(upper, pairs[0], pairs[1]);
      pixelPairsSse2<Kind>(lower, pairs[2], pairs[3]);
      auto* top = reinterpret_cast<__m128i*>(batch.top + batch.count);
      auto* bottom = reinterpret_cast<__m128i*>(batch.bottom + batch.count);
      _mm_store_si128(top, pairs[0]);
      _mm_store_si128(top + 1, pairs[1]);
      _mm_store_si128(bottom, pairs[2]);
      _mm_store_si128(bottom + 1, pairs[3]);
      const __m128i cellX = _mm_srli_epi32(x, kFixShift);
      const __m128i cellY = _mm_srli_epi32(y, kFixShift);
      const __m128i offset = _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(cellY, 11), _mm_slli_epi32(cellY, 9)),
                                           _mm_slli_epi32(cellX, 2));
      _mm_store_si128(reinterpret_cast<__m128i*>(batch.offset + batch.count), _mm_and_si128(inside, offset));
      batch.count += 4;
      if (batch.count == GlowBatchSse2::kSize) flushGlowBatchSse2(base, batch);
    }
    x = _mm_add_epi32(x, stepX);
    y = _mm_add_epi32(y, stepY);
    i = _mm_add_epi32(i, stepI);
    z = _mm_add_epi32(z, stepZ);
  }
  flushGlowBatchSse2(base, batch);
}

#endif  // MAROVEL_SIMD_SSE2

#if defined(MAROVEL_SIMD_AVX2)

// The vector form of the walker, eight dots at a time. It computes the dots' values instead of
// reading the shade table: a ShadeTable holds (i * j) div 255, and for a product below 2^16,
// x div 255 = (x * 0x8081) >> 23 (the glow tests check it against every entry). The walk lists a batch of
// visible dots (pixel offset, and the four values in one word), then raises their pixels taking the dots four
// apart: neighbouring dots share pixels, and in walking order each dot's loads would wait for the previous
// dot's stores. Raising a byte to the larger value does not depend on the order, so the frame ends exactly as
// the dot-by-dot walk leaves it.
struct GlowBatch {
  static constexpr int kSize = 256;
  alignas(32) std::uint32_t offset[kSize + 8];
  alignas(32) std::uint32_t values[kSize + 8];  // top-left, top-right, bottom-left, bottom-right
  int count = 0;
};

// For each 8-bit lane mask, the indices of its set lanes first: a vector permute packs the
// visible lanes to the front.
struct CompactTable {
  std::uint64_t indices[256];
  constexpr CompactTable() : indices{} {
    for (int m = 0; m < 256; ++m) {
      std::uint64_t packed = 0;
      int out = 0;
      for (int lane = 0; lane < 8; ++lane)
        if (m & (1 << lane)) packed |= std::uint64_t(lane) << (8 * out++);
      indices[m] = packed;
    }
  }
};
constexpr CompactTable kCompact;

template <GlowKind Kind>
[[gnu::target("avx2")]] inline void flushGlowBatch(core::FrameBuffer& frame, GlowBatch& batch) {
  // Byte 0..3 of the values word: top-left, top-right, bottom-left, bottom-right. The shuffle
  // spreads them to the top pixel pair (low eight bytes) and the bottom pair (high eight bytes).
  const __m128i spread =
      Kind == GlowKind::kColour
          ? _mm_setr_epi8(0, 0, 0, -128, 1, 1, 1, -128, 2, 2, 2, -128, 3, 3, 3, -128)
          : _mm_setr_epi8(-128, -128, -128, 0, -128, -128, -128, 1, -128, -128, -128, 2, -128, -128, -128, 3);
  std::uint8_t* base = frame.bytes();
  for (int phase = 0; phase < 4; ++phase) {
    for (int j = phase; j < batch.count; j += 4) {
      std::uint8_t* p = base + batch.offset[j];
      const __m128i v = _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(batch.values[j])), spread);
      const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_max_epu8(top, v));
      std::uint8_t* q = p + core::kRowBytes;
      const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(q), _mm_max_epu8(bottom, _mm_unpackhi_epi64(v, v)));
    }
  }
  batch.count = 0;
}

// (a * b) div 255 per 32-bit lane, for a and b below 256.
[[gnu::target("avx2")]] inline __m256i shade8(__m256i a, __m256i b) {
  return _mm256_srli_epi32(_mm256_mulhi_epu16(_mm256_mullo_epi16(a, b), _mm256_set1_epi32(0x8081)), 7);
}

// The measured line's dots, with the same wrapping steps as the dot-by-dot walk.
template <GlowKind Kind>
[[gnu::target("avx2")]] void walkGlowLineAvx2(core::FrameBuffer& frame, const std::uint32_t* depth,
                                              const GlowWalk& w) {
  const std::int32_t sx = w.sx, sy = w.sy, si = w.si, sz = w.sz, n = w.n;
  GlowBatch batch;
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i x = _mm256_add_epi32(_mm256_set1_epi32(w.x0), _mm256_mullo_epi32(lane, _mm256_set1_epi32(sx)));
  __m256i y = _mm256_add_epi32(_mm256_set1_epi32(w.y0), _mm256_mullo_epi32(lane, _mm256_set1_epi32(sy)));
  __m256i i = _mm256_add_epi32(_mm256_set1_epi32(w.i0), _mm256_mullo_epi32(lane, _mm256_set1_epi32(si)));
  __m256i z = _mm256_add_epi32(_mm256_set1_epi32(w.z0), _mm256_mullo_epi32(lane, _mm256_set1_epi32(sz)));
  const __m256i stepX = _mm256_set1_epi32(wrapMul(sx, 8)), stepY = _mm256_set1_epi32(wrapMul(sy, 8));
  const __m256i stepI = _mm256_set1_epi32(wrapMul(si, 8)), stepZ = _mm256_set1_epi32(wrapMul(sz, 8));
  const __m256i byte = _mm256_set1_epi32(255);
  const __m256i sign = _mm256_set1_epi32(INT32_MIN);
  for (std::int32_t k = 0; k <= n; k += 8) {
    __m256i inside =
        _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(x, _mm256_set1_epi32(-1)),
                                          _mm256_cmpgt_epi32(_mm256_set1_epi32(kGlowXMax + 1), x)),
                         _mm256_and_si256(_mm256_cmpgt_epi32(y, _mm256_set1_epi32(kRejectYMin - 1)),
                                          _mm256_cmpgt_epi32(_mm256_set1_epi32(kDotYMax + 1), y)));
    if (n - k < 7) inside = _mm256_and_si256(inside, _mm256_cmpgt_epi32(_mm256_set1_epi32(n - k + 1), lane));
    const __m256i cellX = _mm256_srli_epi32(x, kFixShift);
    const __m256i cellY = _mm256_srli_epi32(y, kFixShift);
    if constexpr (Kind == GlowKind::kDepthSpare) {
      // The depth of the pixel nearest the dot (rounded), read for the lanes inside only.
      const __m256i half = _mm256_set1_epi32(kHalfPixel);
      const __m256i nearX = _mm256_srli_epi32(_mm256_add_epi32(x, half), kFixShift);
      const __m256i nearY = _mm256_srli_epi32(_mm256_add_epi32(y, half), kFixShift);
      const __m256i index =
          _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(nearY, 9), _mm256_slli_epi32(nearY, 7)), nearX);
      const __m256i d = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(),
                                                    reinterpret_cast<const int*>(depth), index, inside, 4);
      inside =
          _mm256_and_si256(inside, _mm256_cmpgt_epi32(_mm256_xor_si256(d, sign), _mm256_xor_si256(z, sign)));
    }
    const int mask = _mm256_movemask_ps(_mm256_castsi256_ps(inside));
    if (mask != 0) {
      const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(x, 8), byte);
      const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(y, 8), byte);
      const __m256i level = _mm256_and_si256(_mm256_srli_epi32(i, 8), byte);
      const __m256i gx = _mm256_sub_epi32(byte, fx), gy = _mm256_sub_epi32(byte, fy);
      const __m256i v00 = shade8(level, shade8(gy, gx));
      const __m256i v10 = shade8(level, shade8(gy, fx));
      const __m256i v01 = shade8(level, shade8(fy, gx));
      const __m256i v11 = shade8(level, shade8(fy, fx));
      const __m256i values =
          _mm256_or_si256(_mm256_or_si256(v00, _mm256_slli_epi32(v10, 8)),
                          _mm256_or_si256(_mm256_slli_epi32(v01, 16), _mm256_slli_epi32(v11, 24)));
      const __m256i offset =
          _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(cellY, 11), _mm256_slli_epi32(cellY, 9)),
                           _mm256_slli_epi32(cellX, 2));
      const __m256i order =
          _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(kCompact.indices[mask])));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(batch.offset + batch.count),
                          _mm256_permutevar8x32_epi32(offset, order));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(batch.values + batch.count),
                          _mm256_permutevar8x32_epi32(values, order));
      batch.count += __builtin_popcount(static_cast<unsigned>(mask));
      if (batch.count > GlowBatch::kSize - 8) flushGlowBatch<Kind>(frame, batch);
    }
    x = _mm256_add_epi32(x, stepX);
    y = _mm256_add_epi32(y, stepY);
    i = _mm256_add_epi32(i, stepI);
    z = _mm256_add_epi32(z, stepZ);
  }
  flushGlowBatch<Kind>(frame, batch);
}

#endif  // MAROVEL_SIMD_AVX2

// The measured line's dots through walker's vector form (AVX2 where the CPU has it, else SSE2)
// when the line is not short; false where the dot-by-dot walk is to draw them.
template <GlowKind Kind>
inline bool vectorGlowLine(core::SimdForm walker, core::FrameBuffer& frame, const std::uint32_t* depth,
                           const GlowWalk& w) {
  if (walker == core::SimdForm::kReference || w.n < kShortLine) return false;
#if defined(MAROVEL_SIMD_AVX2)
  if (walker == core::SimdForm::kAvx2 && core::haveAvx2()) {
    walkGlowLineAvx2<Kind>(frame, depth, w);
    return true;
  }
#endif
#if defined(MAROVEL_SIMD_SSE2)
  walkGlowLineSse2<Kind>(frame, depth, w);
  return true;
#else
  (void)frame, (void)depth;
  return false;
#endif
}

// A spare-byte dot drawn where the depth of the pixel nearest the dot's position (rounded, not the
// dot's top-left pixel) is farther than the dot's.
inline void depthTestedDot(core::FrameBuffer& frame, const std::uint32_t* d, const std::uint8_t* t,
                           fixed16_t x, fixed16_t y, glow8_t i, std::int32_t z) {
  const std::size_t px = static_cast<std::size_t>((x + kHalfPixel) >> kFixShift);
  const std::size_t py = static_cast<std::size_t>((y + kHalfPixel) >> kFixShift);
  if (d[py * core::kFrameWidth + px] > static_cast<std::uint32_t>(z)) alphaGlowDot(frame, t, x, y, i);
}

}  // namespace

void drawGlowDot(core::FrameBuffer& frame, const core::ShadeTable& shade, fixed16_t x, fixed16_t y,
                 glow8_t intensity) {
  glowDot(frame, shade.entries, x, y, intensity);
}

void drawAlphaGlowDot(core::FrameBuffer& frame, const core::ShadeTable& shade, fixed16_t x, fixed16_t y,
                      glow8_t intensity) {
  alphaGlowDot(frame, shade.entries, x, y, intensity);
}

void drawGlowLine(core::FrameBuffer& frame, const core::ShadeTable& shade, fixed16_t x0, fixed16_t y0,
                  glow8_t i0, fixed16_t x1, fixed16_t y1, glow8_t i1) {
  drawGlowLineWith(core::SimdForm::kAvx2, frame, shade, x0, y0, i0, x1, y1, i1);
}

void drawGlowLineWith(core::SimdForm walker, core::FrameBuffer& frame, const core::ShadeTable& shade,
                      fixed16_t x0, fixed16_t y0, glow8_t i0, fixed16_t x1, fixed16_t y1, glow8_t i1) {
  GlowWalk w;
  if (!measureGlowLine(x0, y0, 0, i0, x1, y1, 0, i1, w) ||
      vectorGlowLine<GlowKind::kColour>(walker, frame, nullptr, w))
    return;
  const std::uint8_t* t = shade.entries;
  walkGlowLine(w, [&](fixed16_t x, fixed16_t y, glow8_t i, std::int32_t) { glowDot(frame, t, x, y, i); });
}

void drawGlowLineReference(core::FrameBuffer& frame, const core::ShadeTable& shade, fixed16_t x0,
                           fixed16_t y0, glow8_t i0, fixed16_t x1, fixed16_t y1, glow8_t i1) {
  GlowWalk w;
  if (!measureGlowLine<kReferenceForm>(x0, y0, 0, i0, x1, y1, 0, i1, w)) return;
  const std::uint8_t* t = shade.entries;
  walkGlowLine(w, [&](fixed16_t x, fixed16_t y, glow8_t i, std::int32_t) {
    glowDot<kReferenceForm>(frame, t, x, y, i);
  });
}

void drawAlphaGlowLine(core::FrameBuffer& frame, const core::ShadeTable& shade, fixed16_t x0, fixed16_t y0,
                       glow8_t i0, fixed16_t x1, fixed16_t y1, glow8_t i1) {
  drawAlphaGlowLineWith(core::SimdForm::kAvx2, frame, shade, x0, y0, i0, x1, y1, i1);
}

void drawAlphaGlowLineWith(core::SimdForm walker, core::FrameBuffer& frame, const core::ShadeTable& shade,
                           fixed16_t x0, fixed16_t y0, glow8_t i0, fixed16_t x1, fixed16_t y1, glow8_t i1) {
  GlowWalk w;
  if (!measureGlowLine(x0, y0, 0, i0, x1, y1, 0, i1, w) ||
      vectorGlowLine<GlowKind::kSpare>(walker, frame, nullptr, w))
    return;
  const std::uint8_t* t = shade.entries;
  walkGlowLine(w,
               [&](fixed16_t x, fixed16_t y, glow8_t i, std::int32_t) { alphaGlowDot(frame, t, x, y, i); });
}

void drawAlphaGlowLineReference(core::FrameBuffer& frame, const core::ShadeTable& shade, fixed16_t x0,
                                fixed16_t y0, glow8_t i0, fixed16_t x1, fixed16_t y1, glow8_t i1) {
  GlowWalk w;
  if (!measureGlowLine(x0, y0, 0, i0, x1, y1, 0, i1, w)) return;
  const std::uint8_t* t = shade.entries;
  walkGlowLine(w,
               [&](fixed16_t x, fixed16_t y, glow8_t i, std::int32_t) { alphaGlowDot(frame, t, x, y, i); });
}

void drawDepthGlowLine(core::FrameBuffer& frame, const core::DepthBuffer& depth,
                       const core::ShadeTable& shade, fixed16_t x0, fixed16_t y0, std::int32_t z0, glow8_t i0,
                       fixed16_t x1, fixed16_t y1, std::int32_t z1, glow8_t i1) {
  drawDepthGlowLineWith(core::SimdForm::kAvx2, frame, depth, shade, x0, y0, z0, i0, x1, y1, z1, i1);
}

void drawDepthGlowLineWith(core::SimdForm walker, core::FrameBuffer& frame, const core::DepthBuffer& depth,
                           const core::ShadeTable& shade, fixed16_t x0, fixed16_t y0, std::int32_t z0,
                           glow8_t i0, fixed16_t x1, fixed16_t y1, std::int32_t z1, glow8_t i1) {
  GlowWalk w;
  if (!measureGlowLine(x0, y0, z0, i0, x1, y1, z1, i1, w) ||
      vectorGlowLine<GlowKind::kDepthSpare>(walker, frame, depth.depth, w))
    return;
  const std::uint8_t* t = shade.entries;
  const std::uint32_t* d = depth.depth;
  walkGlowLine(w, [&](fixed16_t x, fixed16_t y, glow8_t i, std::int32_t z) {
    depthTestedDot(frame, d, t, x, y, i, z);
  });
}

void drawDepthGlowLineReference(core::FrameBuffer& frame, const core::DepthBuffer& depth,
                                const core::ShadeTable& shade, fixed16_t x0, fixed16_t y0, std::int32_t z0,
                                glow8_t i0, fixed16_t x1, fixed16_t y1, std::int32_t z1, glow8_t i1) {
  GlowWalk w;
  if (!measureGlowLine(x0, y0, z0, i0, x1, y1, z1, i1, w)) return;
  const std::uint8_t* t = shade.entries;
  const std::uint32_t* d = depth.depth;
  walkGlowLine(w, [&](fixed16_t x, fixed16_t y, glow8_t i, std::int32_t z) {
    depthTestedDot(frame, d, t, x, y, i, z);
  });
}

void drawAdditiveLine(core::FrameBuffer& frame, const core::ClipRect& lineClip, std::int32_t x0,
                      std::int32_t y0, std::int32_t i0, std::int32_t x1, std::int32_t y1, std::int32_t i1) {
  // The trivial reject uses the fixed bounds whatever LineClip holds; the per-pixel test uses it.
  if ((x0 < 0 && x1 < 0) || (x0 > 638 && x1 > 638) || (y0 < core::kBandTop && y1 < core::kBandTop) ||
      (y0 > 418 && y1 > 418))
    return;
  const fixed16_t fx0 = wrapMul(x0, kFixOne), fy0 = wrapMul(y0, kFixOne);
  const std::int32_t dx = wrapSub(wrapMul(x1, kFixOne), fx0);
  const std::int32_t dy = wrapSub(wrapMul(y1, kFixOne), fy0);
  const std::int32_t di = wrapSub(i1, i0);
  const std::int32_t n = lineStepCount(dx, dy);
  if (n <= 0) return;
  const std::int32_t sx = lineStep(dx, n), sy = lineStep(dy, n), si = lineStep(di, n);
  const fixed16_t xMin = wrapMul(lineClip.xMin, kFixOne), xMax = wrapMul(lineClip.xMax, kFixOne);
  const fixed16_t yMin = wrapMul(lineClip.yMin, kFixOne), yMax = wrapMul(lineClip.yMax, kFixOne);
  fixed16_t x = fx0, y = fy0;
  std::int32_t i = i0;
  for (std::int32_t k = 0; k <= n; ++k) {
    if (y >= yMin && y <= yMax && x >= xMin && x <= xMax)
      addPixelSaturated(frame, x >> kFixShift, y >> kFixShift, static_cast<std::uint32_t>(i));
    x = wrapAdd(x, sx);
    y = wrapAdd(y, sy);
    i = wrapAdd(i, si);
  }
}

}  // namespace marovel::draw
