// warp.cpp: the rotating, scrolling texture warp of scene E, plain and fast forms.
#include "effects/warp.hpp"

#include <cmath>

#include "core/bounded.hpp"
#include "core/exact.hpp"
#include "core/frame_buffer.hpp"
#include "core/simd.hpp"

namespace marovel::effects {

namespace {

constexpr int kRow = core::kFrameWidth;
constexpr std::uint32_t kSideMask = kWarpTextureSide - 1;

// Adding and subtracting 1.5 * 2^52 rounds a double of magnitude below 2^51 to an integer, ties
// to even (the default rounding mode), and the low 32 bits of the sum hold that integer.
constexpr double kRoundMagic = 6755399441055744.0;

// The double result differs from the extended one by far less than 1e-12 for the map values
// here (|U|, |V| < 1000); within this distance of a .5 boundary the extended form decides.
constexpr double kBoundaryMargin = 1e-9;

// True when a double value lies within the margin of a .5 rounding boundary.
inline bool nearBoundary(double p) {
  const double r = (p + kRoundMagic) - kRoundMagic;
  return std::fabs(p - r) > 0.5 - kBoundaryMargin;
}

// Rounds a = U sin + V cos and b = V sin - U cos for the 640 pixels of a row in double (ties to
// even) into rowA and rowB; returns true when any of them lies within the margin of a boundary.
bool roundRow(const float* u, const float* v, double sd, double cd, std::int32_t* rowA, std::int32_t* rowB) {
#if defined(MAROVEL_SIMD_SSE2)
  const __m128d s2 = _mm_set1_pd(sd);
  const __m128d c2 = _mm_set1_pd(cd);
  const __m128d magic = _mm_set1_pd(kRoundMagic);
  const __m128d limit = _mm_set1_pd(0.5 - kBoundaryMargin);
  const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
  __m128d near = _mm_setzero_pd();
  for (int x = 0; x < kRow; x += 2) {
    const __m128d ud = _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(u + x))));
    const __m128d vd = _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(v + x))));
    const __m128d pa = _mm_add_pd(_mm_mul_pd(ud, s2), _mm_mul_pd(vd, c2));
    const __m128d pb = _mm_sub_pd(_mm_mul_pd(vd, s2), _mm_mul_pd(ud, c2));
    const __m128d ra = _mm_sub_pd(_mm_add_pd(pa, magic), magic);
    const __m128d rb = _mm_sub_pd(_mm_add_pd(pb, magic), magic);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rowA + x), _mm_cvttpd_epi32(ra));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rowB + x), _mm_cvttpd_epi32(rb));
    const __m128d da = _mm_and_pd(_mm_sub_pd(pa, ra), absMask);
    const __m128d db = _mm_and_pd(_mm_sub_pd(pb, rb), absMask);
    near = _mm_or_pd(near, _mm_or_pd(_mm_cmpgt_pd(da, limit), _mm_cmpgt_pd(db, limit)));
  }
  return _mm_movemask_pd(near) != 0;
#else
  bool anyNear = false;
  for (int x = 0; x < kRow; ++x) {
    const double ud = u[x];
    const double vd = v[x];
    const double pa = ud * sd + vd * cd;
    const double pb = vd * sd - ud * cd;
    rowA[x] = static_cast<std::int32_t>((pa + kRoundMagic) - kRoundMagic);
    rowB[x] = static_cast<std::int32_t>((pb + kRoundMagic) - kRoundMagic);
    anyNear |= nearBoundary(pa) | nearBoundary(pb);
  }
  return anyNear;
#endif
}

// The turning angle's sine and cosine in extended precision, and the nearest doubles and floats,
// formed once per picture.
struct Turn {
  core::Extended s, c;
  double sd, cd;
  float sf, cf;
  explicit Turn(float theta)
      : s(core::extmath::sin(static_cast<core::Extended>(theta))),
        c(core::extmath::cos(static_cast<core::Extended>(theta))),
        sd(static_cast<double>(s)),
        cd(static_cast<double>(c)),
        sf(static_cast<float>(s)),
        cf(static_cast<float>(c)) {}
};

inline std::uint32_t texelAt(const std::uint32_t* texels, std::int32_t a, std::int32_t b, std::uint32_t off) {
  const std::uint32_t column = (static_cast<std::uint32_t>(a) + off) & kSideMask;
  const std::uint32_t row = static_cast<std::uint32_t>(b) & kSideMask;
  return texels[row * kWarpTextureSide + column];
}

// Redoes in extended precision the pixels of a row whose double value of a or b lies within the margin
// of a .5 boundary, writing their texels into out.
void redoNearPixels(const float* u, const float* v, core::Extended s, core::Extended c, double sd, double cd,
                    const std::uint32_t* texels, std::uint32_t off, std::uint32_t* out) {
  for (int x = 0; x < kRow; ++x) {
    const core::Extended ul = u[x];
    const core::Extended vl = v[x];
    if (nearBoundary(static_cast<double>(ul) * sd + static_cast<double>(vl) * cd) ||
        nearBoundary(static_cast<double>(vl) * sd - static_cast<double>(ul) * cd)) {
      out[x] =
          texelAt(texels, core::roundHalfEven(ul * s + vl * c), core::roundHalfEven(vl * s - ul * c), off);
    }
  }
}

// The values of the `count` pixels from u, v on, as the plain form computes them: settled in
// double where that decides them, else in extended precision. With sd and cd the doubles nearest
// the extended sine and cosine (|s - sd|, |c - cd| <= 2^-54), the double value of U sd + V cd
// (two products and a sum, each rounded to double) lies within (|U| + |V|) (2^-54 + 2^-53 + 2^-53)
// of U s + V c, and the extended value within (|U| + |V|) 2^-63 of it, so the two differ by less
// than (|U| + |V|) 2^-51; likewise for V sd - U cd. Where every real within that bound of a + 0.5
// has one floor n (floorWithin, which also refuses NaN and what lies outside the 32-bit range),
// the extended value lies strictly between n - 0.5 and n + 0.5 and rounds to n, as a tie cannot.
void redoGroup(int count, const float* u, const float* v, const Turn& turn, const std::uint32_t* texels,
               std::uint32_t off, std::uint32_t* out) {
  const double sd = turn.sd, cd = turn.cd;
  const core::Extended s = turn.s, c = turn.c;
  for (int k = 0; k < count; ++k) {
    const double ud = u[k];
    const double vd = v[k];
    const double bound = (std::fabs(ud) + std::fabs(vd)) * 0x1p-50;
    std::int32_t a = 0, b = 0;
    if (core::floorWithin((ud * sd + vd * cd) + 0.5, bound, a) &&
        core::floorWithin((vd * sd - ud * cd) + 0.5, bound, b)) {
      out[k] = texelAt(texels, a, b, off);
      continue;
    }
    const core::Extended ul = u[k];
    const core::Extended vl = v[k];
    out[k] = texelAt(texels, core::roundHalfEven(ul * s + vl * c), core::roundHalfEven(vl * s - ul * c), off);
  }
}

#if defined(MAROVEL_SIMD_SSE2)
// Four pixels' texel fetches from a and b (the nearest integers), stored as one vector: in
// WebAssembly, four lane extracts and loads and one store.
inline void fetchFour(__m128i a, __m128i b, __m128i side, __m128i scroll, const std::uint32_t* texels,
                      std::uint32_t* out) {
  // texel (row b mod 256, column (a + off) mod 256)
  const __m128i index = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(b, side), 8),
                                     _mm_and_si128(_mm_add_epi32(a, scroll), side));
  const auto i0 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(index));
  const auto i1 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(index, 0x55)));
  const auto i2 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(index, 0xAA)));
  const auto i3 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(index, 0xFF)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_set_epi32(static_cast<int>(texels[i3]), static_cast<int>(texels[i2]),
                                 static_cast<int>(texels[i1]), static_cast<int>(texels[i0])));
}

// One row eight pixels at a time in float (two vectors of four), with the bound and the redo of
// warpRowAvx2 below, but one margin for the whole row: M is formed, in the same float operations,
// from the row's largest |U| + |V| (rowSize), and float operations are monotonic, so the row's
// threshold 0.5 - M is at most every pixel's own and a value within it is decided as it would be
// with its own. The nearest integer comes from adding and taking off 1.5 * 2^23, which leaves a
// float of magnitude up to 2^22 rounded to a whole number (ties to even, as 1.5 * 2^23 is even),
// and the integer is the difference of the two sums' bit patterns, where a float's unit in the last
// place is 1. A lane with magnitude past 2^20 has a margin above 0.5 and is redone anyway. Every
// step is one instruction in SSE2 and in WebAssembly's 128-bit vectors, whose conversions to
// integers differ from x86's out of range and are left alone.
void warpRowSse2(const float* u, const float* v, const Turn& turn, float rowSize, const std::uint32_t* texels,
                 std::uint32_t off, std::uint32_t* out) {
  const __m128 s4 = _mm_set1_ps(turn.sf);
  const __m128 c4 = _mm_set1_ps(turn.cf);
  const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128 limit = _mm_sub_ps(_mm_set1_ps(0.5f), _mm_add_ps(_mm_mul_ps(_mm_set1_ps(rowSize), _mm_set1_ps(0x1p-21f)),
                                                                _mm_set1_ps(0x1p-20f)));
  const __m128 magic = _mm_set1_ps(0x1.8p23f);
  const __m128i magicBits = _mm_castps_si128(magic);
  const __m128i side = _mm_set1_epi32(static_cast<int>(kSideMask));
  const __m128i scroll = _mm_set1_epi32(static_cast<int>(off));
  for (int x = 0; x < kRow; x += 8) {
    const __m128 u0 = _mm_loadu_ps(u + x), v0 = _mm_loadu_ps(v + x);
    const __m128 u1 = _mm_loadu_ps(u + x + 4), v1 = _mm_loadu_ps(v + x + 4);
    const __m128 pa0 = _mm_add_ps(_mm_mul_ps(u0, s4), _mm_mul_ps(v0, c4));
    const __m128 pb0 = _mm_sub_ps(_mm_mul_ps(v0, s4), _mm_mul_ps(u0, c4));
    const __m128 pa1 = _mm_add_ps(_mm_mul_ps(u1, s4), _mm_mul_ps(v1, c4));
    const __m128 pb1 = _mm_sub_ps(_mm_mul_ps(v1, s4), _mm_mul_ps(u1, c4));
    const __m128 sa0 = _mm_add_ps(pa0, magic), sb0 = _mm_add_ps(pb0, magic);
    const __m128 sa1 = _mm_add_ps(pa1, magic), sb1 = _mm_add_ps(pb1, magic);
    const __m128 da0 = _mm_and_ps(_mm_sub_ps(pa0, _mm_sub_ps(sa0, magic)), absMask);
    const __m128 db0 = _mm_and_ps(_mm_sub_ps(pb0, _mm_sub_ps(sb0, magic)), absMask);
    const __m128 da1 = _mm_and_ps(_mm_sub_ps(pa1, _mm_sub_ps(sa1, magic)), absMask);
    const __m128 db1 = _mm_and_ps(_mm_sub_ps(pb1, _mm_sub_ps(sb1, magic)), absMask);
    // All eight at most the limit; NaN fails the comparison and counts as near.
    const __m128 clear = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(da0, limit), _mm_cmple_ps(db0, limit)),
                                    _mm_and_ps(_mm_cmple_ps(da1, limit), _mm_cmple_ps(db1, limit)));
    if (_mm_movemask_ps(clear) != 0xF) [[unlikely]] {
      redoGroup(8, u + x, v + x, turn, texels, off, out + x);
      continue;
    }
    fetchFour(_mm_sub_epi32(_mm_castps_si128(sa0), magicBits), _mm_sub_epi32(_mm_castps_si128(sb0), magicBits),
              side, scroll, texels, out + x);
    fetchFour(_mm_sub_epi32(_mm_castps_si128(sa1), magicBits), _mm_sub_epi32(_mm_castps_si128(sb1), magicBits),
              side, scroll, texels, out + x + 4);
  }
}
#endif

#if defined(MAROVEL_SIMD_AVX2)
// One row eight pixels at a time in float. With sf and cf the floats nearest the extended sine
// and cosine, the float value of a = U sf + V cf (two products and a sum, each rounded to float, no
// fused multiply-add) lies within (|U| + |V|) * (2^-25 + 2^-24 + 2^-24) of the exact U sin + V cos,
// and the extended value within (|U| + |V|) * 2^-63 of it; so the two differ by less than
// (|U| + |V|) * 2^-22. Where the float value's distance to its nearest integer n (that distance is
// exact in float) is at most 0.5 - M, with M = (|U| + |V|) * 2^-21 + 2^-20 covering that bound and
// the rounding of M and 0.5 - M themselves, the extended value lies strictly inside the same
// half-open unit around n and rounds to n too. The same holds for b. A group of eight with any
// value beyond that threshold (or NaN, or too large for the float to hold a fraction, where M
// exceeds 0.5) is redone by redoGroup: in double where that decides, else in extended precision.
// The integers come from the conversion in the default rounding mode: nearest, ties to even.
[[gnu::target("avx2")]] void warpRowAvx2(const float* u, const float* v, const Turn& turn,
                                         const std::uint32_t* texels, std::uint32_t off, std::uint32_t* out) {
  const __m256 s8 = _mm256_set1_ps(turn.sf);
  const __m256 c8 = _mm256_set1_ps(turn.cf);
  const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256 marginScale = _mm256_set1_ps(0x1p-21f);
  const __m256 marginFloor = _mm256_set1_ps(0x1p-20f);
  const __m256i side = _mm256_set1_epi32(static_cast<int>(kSideMask));
  const __m256i scroll = _mm256_set1_epi32(static_cast<int>(off));
  for (int x = 0; x < kRow; x += 8) {
    const __m256 uf = _mm256_loadu_ps(u + x);
    const __m256 vf = _mm256_loadu_ps(v + x);
    const __m256 pa = _mm256_add_ps(_mm256_mul_ps(uf, s8), _mm256_mul_ps(vf, c8));
    const __m256 pb = _mm256_sub_ps(_mm256_mul_ps(vf, s8), _mm256_mul_ps(uf, c8));
    const __m256i a = _mm256_cvtps_epi32(pa);
    const __m256i b = _mm256_cvtps_epi32(pb);
    const __m256 da = _mm256_and_ps(_mm256_sub_ps(pa, _mm256_cvtepi32_ps(a)), absMask);
    const __m256 db = _mm256_and_ps(_mm256_sub_ps(pb, _mm256_cvtepi32_ps(b)), absMask);
    const __m256 size = _mm256_add_ps(_mm256_and_ps(uf, absMask), _mm256_and_ps(vf, absMask));
    const __m256 limit = _mm256_sub_ps(half, _mm256_add_ps(_mm256_mul_ps(size, marginScale), marginFloor));
    // "not at most", so that NaN counts as near
    const __m256 near =
        _mm256_or_ps(_mm256_cmp_ps(da, limit, _CMP_NLE_UQ), _mm256_cmp_ps(db, limit, _CMP_NLE_UQ));
    if (_mm256_movemask_ps(near) != 0) [[unlikely]] {
      redoGroup(8, u + x, v + x, turn, texels, off, out + x);
      continue;
    }
    // texel (row b mod 256, column (a + off) mod 256)
    const __m256i column = _mm256_and_si256(_mm256_add_epi32(a, scroll), side);
    const __m256i row = _mm256_slli_epi32(_mm256_and_si256(b, side), 8);
    alignas(32) std::uint32_t index[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), _mm256_or_si256(row, column));
    for (int k = 0; k < 8; ++k) out[x + k] = texels[index[k]];
  }
}
#endif

}  // namespace

void drawWarpReference(std::uint32_t* band, const std::uint32_t* texels, const float* warpU,
                       const float* warpV, float theta, std::uint32_t off) {
  const core::Extended s = core::extmath::sin(static_cast<core::Extended>(theta));
  const core::Extended c = core::extmath::cos(static_cast<core::Extended>(theta));
  for (std::size_t i = 0; i < core::kBandPixels; ++i) {
    const core::Extended u = warpU[i];
    const core::Extended v = warpV[i];
    const std::int32_t a = core::roundHalfEven(u * s + v * c);
    const std::int32_t b = core::roundHalfEven(v * s - u * c);
    band[i] = texelAt(texels, a, b, off);
  }
}

void measureWarpRows(const float* warpU, const float* warpV, float* rowSizes) {
  for (int y = 0; y < core::kBandRows; ++y) {
    const float* u = warpU + static_cast<std::size_t>(y) * kRow;
    const float* v = warpV + static_cast<std::size_t>(y) * kRow;
    float largest = 0.0f;
    for (int x = 0; x < kRow; ++x) {
      const float size = std::fabs(u[x]) + std::fabs(v[x]);
      if (size > largest) largest = size;
    }
    rowSizes[y] = largest;
  }
}

void drawWarpSse2(std::uint32_t* band, const std::uint32_t* texels, const float* warpU, const float* warpV,
                  float theta, std::uint32_t off, const float* rowSizes) {
#if defined(MAROVEL_SIMD_SSE2)
  float measured[core::kBandRows];
  if (rowSizes == nullptr) {
    measureWarpRows(warpU, warpV, measured);
    rowSizes = measured;
  }
  const Turn turn(theta);
  for (int y = 0; y < core::kBandRows; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * kRow;
    warpRowSse2(warpU + at, warpV + at, turn, rowSizes[y], texels, off, band + at);
  }
#else
  (void)rowSizes;
  drawWarpDouble(band, texels, warpU, warpV, theta, off);
#endif
}

void drawWarpSse2(std::uint32_t* band, const std::uint32_t* texels, const float* warpU, const float* warpV,
                  float theta, std::uint32_t off) {
  drawWarpSse2(band, texels, warpU, warpV, theta, off, nullptr);
}

void drawWarpDouble(std::uint32_t* band, const std::uint32_t* texels, const float* warpU, const float* warpV,
                    float theta, std::uint32_t off) {
  const Turn turn(theta);
  alignas(16) std::int32_t rowA[kRow];
  alignas(16) std::int32_t rowB[kRow];
  for (int y = 0; y < core::kBandRows; ++y) {
    const float* u = warpU + static_cast<std::size_t>(y) * kRow;
    const float* v = warpV + static_cast<std::size_t>(y) * kRow;
    std::uint32_t* out = band + static_cast<std::size_t>(y) * kRow;
    // Both coordinates of the row's 640 pixels in double; a row with any value within the margin
    // of a .5 boundary is redone pixel by pixel where it matters.
    const bool anyNear = roundRow(u, v, turn.sd, turn.cd, rowA, rowB);
    for (int x = 0; x < kRow; ++x) out[x] = texelAt(texels, rowA[x], rowB[x], off);
    if (anyNear) redoNearPixels(u, v, turn.s, turn.c, turn.sd, turn.cd, texels, off, out);
  }
}

void drawWarp(std::uint32_t* band, const std::uint32_t* texels, const float* warpU, const float* warpV,
              float theta, std::uint32_t off, const float* rowSizes) {
#if defined(MAROVEL_SIMD_AVX2)
  if (core::haveAvx2()) {
    const Turn turn(theta);
    for (int y = 0; y < core::kBandRows; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * kRow;
      warpRowAvx2(warpU + at, warpV + at, turn, texels, off, band + at);
    }
    return;
  }
#endif
  drawWarpSse2(band, texels, warpU, warpV, theta, off, rowSizes);
}

void drawWarp(std::uint32_t* band, const std::uint32_t* texels, const float* warpU, const float* warpV,
              float theta, std::uint32_t off) {
  drawWarp(band, texels, warpU, warpV, theta, off, nullptr);
}

}  // namespace marovel::effects
