// raster.cpp: edge walking into the EdgeTable, the flat triangle and the depth-tested quad.
#include "draw/raster.hpp"

#include <algorithm>
#include <utility>

#include "core/simd.hpp"
#include "core/wrap_int.hpp"

namespace marovel::draw {

namespace {

constexpr std::int32_t kFirstRow = core::kBandTop;     // 60
constexpr std::int32_t kLastRow = core::kBandEnd - 1;  // 419
constexpr std::int32_t kLastColumn = core::kFrameWidth - 1;
constexpr std::uint32_t kSpareMask = 0xFF000000u;
constexpr std::uint32_t kColourMask = 0x00FFFFFFu;

using core::wrapAdd;
using core::wrapMul;
using core::wrapSub;

void resetEdges(EdgeTable& edges) {
  std::fill(edges.left, edges.left + core::kFrameHeight, kNoLeft);
  std::fill(edges.right, edges.right + core::kFrameHeight, kNoRight);
  edges.minRow = core::kFrameHeight;
  edges.maxRow = -1;
}

// An edge's x and depth entered at a row: each widens the row's span, taking its depth along.
inline void enterDepthEdge(EdgeTable& edges, std::size_t row, std::int32_t x, std::int32_t z) {
  if (x < edges.left[row]) {
    edges.left[row] = x;
    edges.leftDepth[row] = z;
  }
  if (x > edges.right[row]) {
    edges.right[row] = x;
    edges.rightDepth[row] = z;
  }
}

// The walk of one edge. Only the rows 60..419 of the edge are visited: the others would be skipped
// one by one, and an edge reaching far off screen would otherwise cost a pass per skipped row.
// The rows an edge enters: the edge turned to run downwards, and the steps i = first..last from
// its top corner that land in the band's rows. The table's row range widens either way; false
// when no row is entered.
struct EdgeRows {
  ScreenVertex top, bottom;
  std::int32_t dy;
  std::int64_t first, last;
};

inline bool edgeRows(EdgeTable& edges, ScreenVertex p, ScreenVertex q, EdgeRows& e) {
  e.top = p;
  e.bottom = q;
  if (q.y < p.y) std::swap(e.top, e.bottom);
  edges.minRow = std::min(edges.minRow, e.top.y);
  edges.maxRow = std::max(edges.maxRow, e.bottom.y);
  e.dy = wrapSub(e.bottom.y, e.top.y);
  if (e.dy <= 0) return false;  // horizontal (or wrapped past 2^31 rows, where no row is entered either)
  e.first = std::max<std::int64_t>(0, std::int64_t{kFirstRow} - e.top.y);
  e.last = std::min<std::int64_t>(e.dy - 1, std::int64_t{kLastRow} - e.top.y);
  return e.first <= e.last;
}

template <bool kWithDepth>
void walkEdge(EdgeTable& edges, ScreenVertex p, ScreenVertex q) {
  EdgeRows e;
  if (!edgeRows(edges, p, q, e)) return;
  const ScreenVertex& top = e.top;
  const std::int64_t dy = e.dy;
  const std::int64_t dx = wrapSub(e.bottom.x, top.x);
  const std::int64_t dz = wrapSub(e.bottom.z, top.z);
  for (std::int64_t i = e.first; i <= e.last; ++i) {
    const std::size_t row = static_cast<std::size_t>(top.y + i);
    const std::int32_t x = wrapAdd(static_cast<std::int32_t>(dx * i / dy), top.x);
    if constexpr (kWithDepth) {
      enterDepthEdge(edges, row, x, wrapAdd(static_cast<std::int32_t>(dz * i / dy), top.z));
    } else {
      if (x < edges.left[row]) edges.left[row] = x;
      if (x > edges.right[row]) edges.right[row] = x;
    }
  }
}

// trunc(d * i / dy) for i = first, first + 1, ... (|d| <= 2^31, 0 <= first < dy <= 2^31, so every
// product fits in 63 bits), kept as the quotient and remainder of |d| * i by dy so each step costs
// an addition instead of a division.
class QuotientSteps {
 public:
  QuotientSteps(std::int64_t d, std::int64_t dy, std::int64_t first) : dy_(dy), negative_(d < 0) {
    const std::int64_t magnitude = negative_ ? -d : d;
    if (magnitude < (std::int64_t{1} << 32) && dy < (std::int64_t{1} << 32)) {
      // the 32-bit division, cheaper, where both fit
      const auto magnitude32 = static_cast<std::uint32_t>(magnitude);
      const auto dy32 = static_cast<std::uint32_t>(dy);
      wholeStep_ = magnitude32 / dy32;
      partStep_ = magnitude32 % dy32;
    } else {
      wholeStep_ = magnitude / dy;
      partStep_ = magnitude % dy;
    }
    if (first != 0) {
      const std::int64_t start = magnitude * first;
      quotient_ = start / dy;
      remainder_ = start % dy;
    }
  }
  std::int64_t value() const { return negative_ ? -quotient_ : quotient_; }
  void step() {
    // The carry without a branch: it is taken at no predictable rows.
    remainder_ += partStep_;
    const std::int64_t carry = remainder_ >= dy_ ? 1 : 0;
    quotient_ += wholeStep_ + carry;
    remainder_ -= dy_ & -carry;
  }

 private:
  std::int64_t dy_;
  bool negative_;
  std::int64_t wholeStep_ = 0, partStep_ = 0, quotient_ = 0, remainder_ = 0;
};

// walkEdge<true> without its two divisions per row: the same x and depth, row for row.
void walkEdgeStepped(EdgeTable& edges, ScreenVertex p, ScreenVertex q) {
  EdgeRows e;
  if (!edgeRows(edges, p, q, e)) return;
  const ScreenVertex& top = e.top;
  QuotientSteps xs(wrapSub(e.bottom.x, top.x), e.dy, e.first);
  QuotientSteps zs(wrapSub(e.bottom.z, top.z), e.dy, e.first);
  for (std::int64_t i = e.first; i <= e.last; ++i, xs.step(), zs.step()) {
    const std::size_t row = static_cast<std::size_t>(top.y + i);
    const std::int32_t x = wrapAdd(static_cast<std::int32_t>(xs.value()), top.x);
    enterDepthEdge(edges, row, x, wrapAdd(static_cast<std::int32_t>(zs.value()), top.z));
  }
}

// Corners within 2^29 pixels of the origin: no edge difference, product or sum wraps there.
inline bool directRange(const ScreenVertex& v) {
  constexpr std::int32_t kLimit = 1 << 29;
  return v.x > -kLimit && v.x < kLimit && v.y > -kLimit && v.y < kLimit;
}

// The x of an edge (top.y < bottom.y, corners in directRange) row after row, starting at row
// `from` (top.y <= from): x = trunc(dx * i / dy) + top.x with i = row - top.y, as walkEdge enters it.
class EdgeStepper {
 public:
  EdgeStepper(const ScreenVertex& top, const ScreenVertex& bottom, std::int32_t from)
      : base_(top.x), steps_(std::int64_t{bottom.x} - top.x, bottom.y - top.y, from - top.y) {}
  std::int32_t x() const { return base_ + static_cast<std::int32_t>(steps_.value()); }
  void step() { steps_.step(); }

 private:
  std::int32_t base_;
  QuotientSteps steps_;
};

// One row of a flat triangle between the x of its two edges, cut to columns 0..639; blue, green
// and red take the colour, the spare bytes stay. Painting a pixel twice gives what painting it
// once does, so the span is covered by four-pixel stores of which the last one may overlap the
// one before it (its pixels are read before the others are stored); spans of two or three pixels
// take two overlapping two-pixel stores.
inline void fillSpan(std::uint32_t* row, std::int32_t x0, std::int32_t x1, std::uint32_t paint) {
  const std::int32_t l = std::max(std::min(x0, x1), 0);
  const std::int32_t r = std::min(std::max(x0, x1), kLastColumn);
  const std::int32_t width = r - l + 1;
  const __m128i spare = _mm_set1_epi32(static_cast<int>(kSpareMask));
  const __m128i colour = _mm_set1_epi32(static_cast<int>(paint));
  const auto painted = [&](__m128i pixels) { return _mm_or_si128(_mm_and_si128(pixels, spare), colour); };
  if (width >= 4) {
    __m128i* last = reinterpret_cast<__m128i*>(row + r - 3);
    const __m128i tail = painted(_mm_loadu_si128(last));
    for (std::int32_t x = l; x < r - 3; x += 4) {
      __m128i* p = reinterpret_cast<__m128i*>(row + x);
      _mm_storeu_si128(p, painted(_mm_loadu_si128(p)));
    }
    _mm_storeu_si128(last, tail);
  } else if (width >= 2) {
    __m128i* first = reinterpret_cast<__m128i*>(row + l);
    __m128i* last = reinterpret_cast<__m128i*>(row + r - 1);
    const __m128i a = painted(_mm_loadl_epi64(first));
    const __m128i b = painted(_mm_loadl_epi64(last));
    _mm_storel_epi64(first, a);
    _mm_storel_epi64(last, b);
  } else if (width == 1) {
    row[l] = (row[l] & kSpareMask) | paint;
  }
}

#if defined(MAROVEL_SIMD_AVX2)
// fillSpan with byte-masked stores (AVX-512BW): the blue, green and red bytes of eight pixels a
// store and never the spare byte, so nothing is read and no store overlaps another. A masked-off
// byte is neither read nor written, so the last store may reach past the row (and the frame).
[[gnu::target("avx512bw,avx512vl,bmi2")]] inline void fillSpanMasked(std::uint32_t* row, std::int32_t x0,
                                                                     std::int32_t x1, std::uint32_t paint) {
  const std::int32_t l = std::max(std::min(x0, x1), 0);
  const std::int32_t r = std::min(std::max(x0, x1), kLastColumn);
  constexpr __mmask32 kColourBytes = 0x77777777u;
  const __m256i colour = _mm256_set1_epi32(static_cast<int>(paint));
  std::int32_t x = l;
  if (r - l < 16) {
    // Up to sixteen pixels (most spans of a small triangle): two stores whose masks cover the
    // span, without a branch on its width (an empty span, r < l, stores nothing).
    const std::int32_t bytes = std::max(r - l + 1, 0) * 4;
    _mm256_mask_storeu_epi8(row + x, _bzhi_u32(kColourBytes, static_cast<unsigned>(bytes)), colour);
    _mm256_mask_storeu_epi8(row + x + 8,
                            _bzhi_u32(kColourBytes, static_cast<unsigned>(std::max(bytes - 32, 0))), colour);
    return;
  }
  for (; x + 7 <= r; x += 8) _mm256_mask_storeu_epi8(row + x, kColourBytes, colour);
  if (x <= r) {
    const auto bytes = static_cast<std::uint32_t>(r - x + 1) * 4;  // 4..28
    _mm256_mask_storeu_epi8(row + x, _bzhi_u32(kColourBytes, bytes), colour);
  }
}

#endif

// One depth-tested pixel: written (blue, green, red) with its depth when nearer than the buffer.
inline void depthPixel(std::uint32_t* pixel, std::uint32_t* depth, std::uint32_t z, std::uint32_t colour) {
  if (*depth > z) {
    *pixel = (*pixel & kSpareMask) | colour;
    *depth = z;
  }
}

// The span from l to r (clipped, l < r) with z = zl + ((zr - zl) * (x - l)) div (r - l), products
// 32-bit, division truncating: one division per pixel.
void depthSpanReference(std::uint32_t* pixels, std::uint32_t* depths, std::int32_t l, std::int32_t r,
                        std::int32_t zl, std::int32_t zr, std::uint32_t colour) {
  const std::int32_t w = r - l;
  const std::int32_t dz = wrapSub(zr, zl);
  for (std::int32_t x = l; x <= r; ++x) {
    const std::int32_t z = wrapAdd(zl, wrapMul(dz, x - l) / w);
    depthPixel(pixels + x, depths + x, static_cast<std::uint32_t>(z), colour);
  }
}

// 1 / w for every span width, the same doubles the division gives, without a division a row.
struct SpanInverses {
  double of[core::kFrameWidth];
  constexpr SpanInverses() : of{} {
    for (int w = 1; w < core::kFrameWidth; ++w) of[w] = 1.0 / w;
  }
};
constexpr SpanInverses kSpanInverses;

// The same span without a division per pixel. While |zr - zl| * (r - l) fits in 31 bits no
// product wraps, and each quotient is floor(a / w) with a = |zr - zl| * k, taken with dz's sign.
// a is exact in a double; a * (1 / w) is within 2^-21 of a / w, so adding 2^-20 and truncating
// gives exactly floor(a / w): a fraction of a / w is either 0 or at least 1 / w >= 1 / 639, far
// above the error. Wider spans take the reference path. The vector forms below do pixels k, k + 1,
// ... while whole groups fit and return where they stopped; the rest go one at a time.
struct SteppedSpan {
  std::uint32_t* p;  // the span's first pixel and depth
  std::uint32_t* d;
  int count;
  std::int32_t zl;
  bool falling;      // zr < zl
  double magnitude;  // |zr - zl|
  double inverse;    // 1 / w
  std::uint32_t colour;
};

// floor(v) of two quotients v = k * |dz| / w + 2^-20 as 32-bit integers in the low two lanes,
// with the same value as truncating them but without a conversion instruction (wasm's SSE2 headers
// convert each lane in scalar code). v lies in [2^-21, 2^31) and is never a whole number (its
// fraction is at least 2^-21 past one, and at least 1 / 639 - 2^-21 short of the next), so v - 0.5,
// exact for v >= 0.5 and inside (-0.5, 0) below, rounds to floor(v); adding 1.5 * 2^52 rounds it
// to a whole number and leaves that number's two's complement in the low word of the double.
inline __m128i floorQuotientsSse2(__m128d v) {
  const __m128d rounded = _mm_add_pd(_mm_sub_pd(v, _mm_set1_pd(0.5)), _mm_set1_pd(0x1.8p52));
  return _mm_shuffle_epi32(_mm_castpd_si128(rounded), _MM_SHUFFLE(3, 3, 2, 0));
}

// Four pixels at a time (SSE2) from pixel k on.
inline int steppedSpanSse2(const SteppedSpan& s, int k) {
  // z = zl + sign * q in unsigned 32-bit arithmetic (wraps exactly like the signed sum).
  const __m128i base = _mm_set1_epi32(s.zl);
  const __m128i sign = _mm_set1_epi32(s.falling ? -1 : 0);  // q or -q: (q ^ sign) - sign
  const __m128d step = _mm_set1_pd(s.magnitude);
  const __m128d inverse = _mm_set1_pd(s.inverse);
  const __m128d nudge = _mm_set1_pd(0x1p-20);
  const __m128d four = _mm_set1_pd(4.0);
  __m128d k01 = _mm_set_pd(k + 1.0, k), k23 = _mm_set_pd(k + 3.0, k + 2.0);
  const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
  const __m128i spare = _mm_set1_epi32(static_cast<int>(kSpareMask));
  const __m128i paint = _mm_set1_epi32(static_cast<int>(s.colour));
  for (; k + 4 <= s.count; k += 4) {
    const __m128i q01 = floorQuotientsSse2(_mm_add_pd(_mm_mul_pd(_mm_mul_pd(k01, step), inverse), nudge));
    const __m128i q23 = floorQuotientsSse2(_mm_add_pd(_mm_mul_pd(_mm_mul_pd(k23, step), inverse), nudge));
    const __m128i q = _mm_unpacklo_epi64(q01, q23);
    const __m128i zv = _mm_add_epi32(base, _mm_sub_epi32(_mm_xor_si128(q, sign), sign));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.d + k));
    const __m128i pv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.p + k));
    const __m128i nearer = _mm_cmpgt_epi32(_mm_xor_si128(dv, flip), _mm_xor_si128(zv, flip));
    const __m128i painted = _mm_or_si128(_mm_and_si128(pv, spare), paint);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s.d + k),
                     _mm_or_si128(_mm_and_si128(nearer, zv), _mm_andnot_si128(nearer, dv)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s.p + k),
                     _mm_or_si128(_mm_and_si128(nearer, painted), _mm_andnot_si128(nearer, pv)));
    k01 = _mm_add_pd(k01, four);
    k23 = _mm_add_pd(k23, four);
  }
  return k;
}

#if defined(MAROVEL_SIMD_AVX2)
// floor(k * step / w) of four pixels, as the SSE2 form forms it.
[[gnu::target("avx2")]] inline __m128i spanQuotients(__m256d k, __m256d step, __m256d inverse,
                                                     __m256d nudge) {
  return _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(k, step), inverse), nudge));
}

// Eight pixels at a time (AVX2), lane for lane the same double arithmetic, then four at a time.
[[gnu::target("avx2")]] int steppedSpanAvx2(const SteppedSpan& s, int k) {
  const __m256i base = _mm256_set1_epi32(s.zl);
  const __m256i sign = _mm256_set1_epi32(s.falling ? -1 : 0);
  const __m256d step = _mm256_set1_pd(s.magnitude);
  const __m256d inverse = _mm256_set1_pd(s.inverse);
  const __m256d nudge = _mm256_set1_pd(0x1p-20);
  const __m256d eight = _mm256_set1_pd(8.0);
  __m256d k0 = _mm256_setr_pd(k, k + 1.0, k + 2.0, k + 3.0),
          k4 = _mm256_setr_pd(k + 4.0, k + 5.0, k + 6.0, k + 7.0);
  const __m256i flip = _mm256_set1_epi32(static_cast<int>(0x80000000u));
  const __m256i spare = _mm256_set1_epi32(static_cast<int>(kSpareMask));
  const __m256i paint = _mm256_set1_epi32(static_cast<int>(s.colour));
  for (; k + 8 <= s.count; k += 8) {
    const __m256i q =
        _mm256_set_m128i(spanQuotients(k4, step, inverse, nudge), spanQuotients(k0, step, inverse, nudge));
    const __m256i zv = _mm256_add_epi32(base, _mm256_sub_epi32(_mm256_xor_si256(q, sign), sign));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.d + k));
    const __m256i pv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.p + k));
    const __m256i nearer = _mm256_cmpgt_epi32(_mm256_xor_si256(dv, flip), _mm256_xor_si256(zv, flip));
    const __m256i painted = _mm256_or_si256(_mm256_and_si256(pv, spare), paint);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(s.d + k), _mm256_blendv_epi8(dv, zv, nearer));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(s.p + k), _mm256_blendv_epi8(pv, painted, nearer));
    k0 = _mm256_add_pd(k0, eight);
    k4 = _mm256_add_pd(k4, eight);
  }
  return steppedSpanSse2(s, k);
}
#endif

// The span through kVector, then the last pixels one at a time with the same double quotients.
template <int (*kVector)(const SteppedSpan&, int)>
void depthSpanStepped(std::uint32_t* pixels, std::uint32_t* depths, std::int32_t l, std::int32_t r,
                      std::int32_t zl, std::int32_t zr, std::uint32_t colour) {
  const std::int32_t w = r - l;  // 1..639: both ends are inside the frame here
  const std::int64_t dz = wrapSub(zr, zl);
  const std::int64_t magnitude = dz < 0 ? -dz : dz;
  if (magnitude * w > INT32_MAX) {
    depthSpanReference(pixels, depths, l, r, zl, zr, colour);
    return;
  }
  const SteppedSpan s{pixels + l,          depths + l, w + 1, zl, dz < 0, static_cast<double>(magnitude),
                      kSpanInverses.of[w], colour};
  const std::int32_t sgn = dz < 0 ? -1 : 1;
  for (int k = kVector(s, 0); k < s.count; ++k) {
    const auto q = static_cast<std::int32_t>(static_cast<double>(k) * s.magnitude * s.inverse + 0x1p-20);
    depthPixel(s.p + k, s.d + k, static_cast<std::uint32_t>(wrapAdd(zl, sgn * q)), colour);
  }
}

using DepthSpan = void (*)(std::uint32_t*, std::uint32_t*, std::int32_t, std::int32_t, std::int32_t,
                           std::int32_t, std::uint32_t);

using EdgeWalk = void (*)(EdgeTable&, ScreenVertex, ScreenVertex);

// The quad's rows are reset before its edges are walked: every row of the table when kResetAll,
// otherwise only the band rows from its top to its bottom corner, the only ones its edges enter
// and the filling reads (rows outside keep what earlier calls left there).
template <DepthSpan kSpan, EdgeWalk kWalk, bool kResetAll>
void fillQuad(core::FrameBuffer& frame, core::DepthBuffer& depth, EdgeTable& edges, ScreenVertex a,
              ScreenVertex b, ScreenVertex c, ScreenVertex d, std::uint32_t colour) {
  // floor(v / 65536) of a 32-bit value is exactly the arithmetic shift.
  for (ScreenVertex* v : {&a, &b, &c, &d}) {
    v->x >>= 16;
    v->y >>= 16;
  }
  if constexpr (kResetAll) {
    resetEdges(edges);
  } else {
    const std::int32_t top = std::max(std::min({a.y, b.y, c.y, d.y}), kFirstRow);
    const std::int32_t bottom = std::min(std::max({a.y, b.y, c.y, d.y}), kLastRow);
    if (top <= bottom) {
      std::fill(edges.left + top, edges.left + bottom + 1, kNoLeft);
      std::fill(edges.right + top, edges.right + bottom + 1, kNoRight);
    }
    edges.minRow = core::kFrameHeight;
    edges.maxRow = -1;
  }
  kWalk(edges, a, b);
  kWalk(edges, b, c);
  kWalk(edges, a, d);
  kWalk(edges, d, c);
  const std::int32_t maxRow = std::min(edges.maxRow, kLastRow);
  const std::int32_t minRow = std::max(edges.minRow, kFirstRow);
  if (maxRow < minRow) return;
  const std::uint32_t paint = colour & kColourMask;
  for (std::int32_t row = minRow; row <= maxRow; ++row) {
    std::int32_t l = edges.left[row], r = edges.right[row];
    std::int32_t zl = edges.leftDepth[row], zr = edges.rightDepth[row];
    if (r <= l) continue;  // a single pixel (or nothing) is not drawn
    if (l < 0) {
      zl = wrapAdd(zl, wrapMul(wrapSub(zr, zl), -l) / (r - l));
      l = 0;
    }
    if (r > kLastColumn) {
      zr = wrapAdd(zl, wrapMul(wrapSub(zr, zl), kLastColumn - l) / (r - l));
      r = kLastColumn;
    }
    if (r <= l) continue;
    kSpan(frame.row(row), depth.depth + static_cast<std::size_t>(row) * core::kFrameWidth, l, r, zl, zr,
          paint);
  }
}

}  // namespace

void scanEdge(EdgeTable& edges, ScreenVertex p, ScreenVertex q) { walkEdge<false>(edges, p, q); }

void scanEdgeDepth(EdgeTable& edges, ScreenVertex p, ScreenVertex q) { walkEdge<true>(edges, p, q); }

void fillTriangleReference(core::FrameBuffer& frame, EdgeTable& edges, ScreenVertex a, ScreenVertex b,
                           ScreenVertex c, std::uint32_t colour) {
  resetEdges(edges);
  walkEdge<false>(edges, a, b);
  walkEdge<false>(edges, a, c);
  walkEdge<false>(edges, b, c);
  const std::int32_t maxRow = std::min(edges.maxRow, kLastRow);
  const std::int32_t minRow = std::max(edges.minRow, kFirstRow);
  const std::uint32_t paint = colour & kColourMask;
  // Each row from its clamped left to its clamped right end, inclusive; spare bytes kept.
  for (std::int32_t row = minRow; row <= maxRow; ++row) {
    const std::int32_t l = std::max(edges.left[row], 0);
    const std::int32_t r = std::min(edges.right[row], kLastColumn);
    std::uint32_t* p = frame.row(row);
    for (std::int32_t x = l; x <= r; ++x) p[x] = (p[x] & kSpareMask) | paint;
  }
}

namespace {

// The direct walk of a triangle whose corners are all in directRange, each row painted by
// kSpan(row, x of one edge, x of the other, paint).
template <auto kSpan>
[[gnu::always_inline]] inline void walkTriangle(core::FrameBuffer& frame, ScreenVertex a, ScreenVertex b,
                                                ScreenVertex c, std::uint32_t colour) {
  // Sorted by row. Every row from the top corner's up to, not including, the bottom corner's is
  // reached by exactly two edges: the long edge top-bottom and one of the two short ones. The
  // bottom corner's own row is reached by none and stays empty, as do horizontal edges' rows.
  if (b.y < a.y) std::swap(a, b);
  if (c.y < b.y) std::swap(b, c);
  if (b.y < a.y) std::swap(a, b);
  const std::int32_t first = std::max(a.y, kFirstRow);
  const std::int32_t last = std::min(c.y - 1, kLastRow);
  if (first > last) return;
  const std::uint32_t paint = colour & kColourMask;
  EdgeStepper longEdge(a, c, first);
  const std::int32_t split = std::min(b.y, last + 1);  // the first row of the lower short edge
  std::int32_t row = first;
  if (row < split) {
    EdgeStepper upper(a, b, row);
    for (; row < split; ++row) {
      kSpan(frame.row(row), longEdge.x(), upper.x(), paint);
      longEdge.step();
      upper.step();
    }
  }
  if (row <= last) {
    EdgeStepper lower(b, c, row);
    for (; row <= last; ++row) {
      kSpan(frame.row(row), longEdge.x(), lower.x(), paint);
      longEdge.step();
      lower.step();
    }
  }
}

void walkTriangleSse2(core::FrameBuffer& frame, ScreenVertex a, ScreenVertex b, ScreenVertex c,
                      std::uint32_t colour) {
  walkTriangle<fillSpan>(frame, a, b, c, colour);
}

#if defined(MAROVEL_SIMD_AVX2)
[[gnu::target("avx512bw,avx512vl,bmi2")]] void walkTriangleMasked(core::FrameBuffer& frame, ScreenVertex a,
                                                                  ScreenVertex b, ScreenVertex c,
                                                                  std::uint32_t colour) {
  walkTriangle<fillSpanMasked>(frame, a, b, c, colour);
}
#endif

}  // namespace

void fillTriangleWith(core::SimdForm form, core::FrameBuffer& frame, EdgeTable& edges, ScreenVertex a,
                      ScreenVertex b, ScreenVertex c, std::uint32_t colour) {
  // Far-off corners (beyond 2^29 pixels, or a rounding's out-of-range value) take the table walk
  // with its wrapping arithmetic; everything nearer is walked directly.
  if (!directRange(a) || !directRange(b) || !directRange(c)) {
    fillTriangleReference(frame, edges, a, b, c, colour);
    return;
  }
#if defined(MAROVEL_SIMD_AVX2)
  if (form == core::SimdForm::kAvx512 && core::haveAvx512Masked()) {
    walkTriangleMasked(frame, a, b, c, colour);
    return;
  }
#else
  (void)form;
#endif
  walkTriangleSse2(frame, a, b, c, colour);
}

void fillTriangle(core::FrameBuffer& frame, EdgeTable& edges, ScreenVertex a, ScreenVertex b, ScreenVertex c,
                  std::uint32_t colour) {
  fillTriangleWith(core::SimdForm::kAvx512, frame, edges, a, b, c, colour);
}

void fillDepthQuadWith(core::SimdForm form, core::FrameBuffer& frame, core::DepthBuffer& depth,
                       EdgeTable& edges, ScreenVertex a, ScreenVertex b, ScreenVertex c, ScreenVertex d,
                       std::uint32_t colour) {
#if defined(MAROVEL_SIMD_AVX2)
  if (form == core::SimdForm::kAvx2 && core::haveAvx2()) {
    fillQuad<depthSpanStepped<steppedSpanAvx2>, walkEdgeStepped, false>(frame, depth, edges, a, b, c, d,
                                                                        colour);
    return;
  }
#else
  (void)form;
#endif
  fillQuad<depthSpanStepped<steppedSpanSse2>, walkEdgeStepped, false>(frame, depth, edges, a, b, c, d,
                                                                      colour);
}

void fillDepthQuad(core::FrameBuffer& frame, core::DepthBuffer& depth, EdgeTable& edges, ScreenVertex a,
                   ScreenVertex b, ScreenVertex c, ScreenVertex d, std::uint32_t colour) {
  fillDepthQuadWith(core::SimdForm::kAvx2, frame, depth, edges, a, b, c, d, colour);
}

void fillDepthQuadReference(core::FrameBuffer& frame, core::DepthBuffer& depth, EdgeTable& edges,
                            ScreenVertex a, ScreenVertex b, ScreenVertex c, ScreenVertex d,
                            std::uint32_t colour) {
  fillQuad<depthSpanReference, walkEdge<true>, true>(frame, depth, edges, a, b, c, d, colour);
}

}  // namespace marovel::draw
