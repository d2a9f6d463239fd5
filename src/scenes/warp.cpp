// warp.cpp: the rotating, scrolling texture warp of scene E, plain and fast forms.
#include "scenes/warp.hpp"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "core/exact.hpp"
#include "core/frame_buffer.hpp"
#include "core/simd.hpp"

namespace marovel::scenes {

namespace {

constexpr int kRow = core::kFrameWidth;
constexpr std::uint32_t kSideMask = kWarpTextureSide - 1;

// Adding and subtracting 1.5 * 2^52 rounds a double of magnitude below 2^51 to an integer, ties
// to even (the default rounding mode), and the low 32 bits of the sum hold that integer.
constexpr double kRoundMagic = 6755399441055744.0;

// The double result differs from the long double one by far less than 1e-12 for the map values
// here (|U|, |V| < 1000); within this distance of a .5 boundary the long double form decides.
constexpr double kBoundaryMargin = 1e-9;

// True when a double value lies within the margin of a .5 rounding boundary.
inline bool nearBoundary(double p) {
  const double r = (p + kRoundMagic) - kRoundMagic;
  return std::fabs(p - r) > 0.5 - kBoundaryMargin;
}

// Rounds a = U sin + V cos and b = V sin - U cos for the 640 pixels of a row in double (ties to
// even) into rowA and rowB; returns true when any of them lies within the margin of a boundary.
bool roundRow(const float* u, const float* v, double sd, double cd, std::int32_t* rowA,
              std::int32_t* rowB) {
#if defined(__SSE2__)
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

inline std::uint32_t texelAt(const std::uint32_t* texels, std::int32_t a, std::int32_t b,
                             std::uint32_t off) {
  const std::uint32_t column = (static_cast<std::uint32_t>(a) + off) & kSideMask;
  const std::uint32_t row = static_cast<std::uint32_t>(b) & kSideMask;
  return texels[row * kWarpTextureSide + column];
}

// Redoes in long double the pixels of a row whose double value of a or b lies within the margin
// of a .5 boundary, writing their texels into out.
void redoNearPixels(const float* u, const float* v, core::Extended s, core::Extended c, double sd, double cd,
                    const std::uint32_t* texels, std::uint32_t off, std::uint32_t* out) {
  for (int x = 0; x < kRow; ++x) {
    const core::Extended ul = u[x];
    const core::Extended vl = v[x];
    if (nearBoundary(static_cast<double>(ul) * sd + static_cast<double>(vl) * cd) ||
        nearBoundary(static_cast<double>(vl) * sd - static_cast<double>(ul) * cd)) {
      out[x] = texelAt(texels, core::roundHalfEven(ul * s + vl * c), core::roundHalfEven(vl * s - ul * c), off);
    }
  }
}

#if defined(__x86_64__) || defined(__i386__)
// a and b of four pixels rounded in double, with their near-boundary flags or'ed into near.
[[gnu::target("avx2"), gnu::always_inline]] inline void warpRound4(__m128 uf, __m128 vf, __m256d s4, __m256d c4,
                                                                  __m128i& a, __m128i& b, __m256d& near) {
  const __m256d magic = _mm256_set1_pd(kRoundMagic);
  const __m256d limit = _mm256_set1_pd(0.5 - kBoundaryMargin);
  const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
  const __m256d ud = _mm256_cvtps_pd(uf);
  const __m256d vd = _mm256_cvtps_pd(vf);
  const __m256d pa = _mm256_add_pd(_mm256_mul_pd(ud, s4), _mm256_mul_pd(vd, c4));
  const __m256d pb = _mm256_sub_pd(_mm256_mul_pd(vd, s4), _mm256_mul_pd(ud, c4));
  const __m256d ra = _mm256_sub_pd(_mm256_add_pd(pa, magic), magic);
  const __m256d rb = _mm256_sub_pd(_mm256_add_pd(pb, magic), magic);
  a = _mm256_cvttpd_epi32(ra);
  b = _mm256_cvttpd_epi32(rb);
  const __m256d da = _mm256_and_pd(_mm256_sub_pd(pa, ra), absMask);
  const __m256d db = _mm256_and_pd(_mm256_sub_pd(pb, rb), absMask);
  near = _mm256_or_pd(near, _mm256_or_pd(_mm256_cmp_pd(da, limit, _CMP_GT_OQ), _mm256_cmp_pd(db, limit, _CMP_GT_OQ)));
}

// The double form of a row eight pixels at a time: the same products, sums and magic-number
// roundings as roundRow, in the same order (no fused multiply-add), so the same integers and the
// same near-boundary flags; the texels go straight into out, fetched one by one (on the machines
// measured, a gather instruction was no faster). Returns true when any value
// lies within the margin of a boundary.
[[gnu::target("avx2")]] bool warpRowAvx2(const float* u, const float* v, double sd, double cd,
                                         const std::uint32_t* texels, std::uint32_t off, std::uint32_t* out) {
  const __m256d s4 = _mm256_set1_pd(sd);
  const __m256d c4 = _mm256_set1_pd(cd);
  const __m256i side = _mm256_set1_epi32(static_cast<int>(kSideMask));
  const __m256i scroll = _mm256_set1_epi32(static_cast<int>(off));
  __m256d near = _mm256_setzero_pd();
  for (int x = 0; x < kRow; x += 8) {
    const __m256 uf = _mm256_loadu_ps(u + x);
    const __m256 vf = _mm256_loadu_ps(v + x);
    __m128i aLo, bLo, aHi, bHi;
    warpRound4(_mm256_castps256_ps128(uf), _mm256_castps256_ps128(vf), s4, c4, aLo, bLo, near);
    warpRound4(_mm256_extractf128_ps(uf, 1), _mm256_extractf128_ps(vf, 1), s4, c4, aHi, bHi, near);
    const __m256i a = _mm256_set_m128i(aHi, aLo);
    const __m256i b = _mm256_set_m128i(bHi, bLo);
    // texel (row b mod 256, column (a + off) mod 256)
    const __m256i column = _mm256_and_si256(_mm256_add_epi32(a, scroll), side);
    const __m256i row = _mm256_slli_epi32(_mm256_and_si256(b, side), 8);
    alignas(32) std::uint32_t index[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), _mm256_or_si256(row, column));
    for (int k = 0; k < 8; ++k) out[x + k] = texels[index[k]];
  }
  return _mm256_movemask_pd(near) != 0;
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

void drawWarpDouble(std::uint32_t* band, const std::uint32_t* texels, const float* warpU,
                    const float* warpV, float theta, std::uint32_t off) {
  const core::Extended s = core::extmath::sin(static_cast<core::Extended>(theta));
  const core::Extended c = core::extmath::cos(static_cast<core::Extended>(theta));
  const double sd = static_cast<double>(s);
  const double cd = static_cast<double>(c);
  alignas(16) std::int32_t rowA[kRow];
  alignas(16) std::int32_t rowB[kRow];
  for (int y = 0; y < core::kBandRows; ++y) {
    const float* u = warpU + static_cast<std::size_t>(y) * kRow;
    const float* v = warpV + static_cast<std::size_t>(y) * kRow;
    std::uint32_t* out = band + static_cast<std::size_t>(y) * kRow;
    // Both coordinates of the row's 640 pixels in double; a row with any value within the margin
    // of a .5 boundary is redone pixel by pixel where it matters.
    const bool anyNear = roundRow(u, v, sd, cd, rowA, rowB);
    for (int x = 0; x < kRow; ++x) out[x] = texelAt(texels, rowA[x], rowB[x], off);
    if (anyNear) redoNearPixels(u, v, s, c, sd, cd, texels, off, out);
  }
}

void drawWarp(std::uint32_t* band, const std::uint32_t* texels, const float* warpU,
              const float* warpV, float theta, std::uint32_t off) {
#if defined(__x86_64__) || defined(__i386__)
  if (core::haveAvx2()) {
    const core::Extended s = core::extmath::sin(static_cast<core::Extended>(theta));
    const core::Extended c = core::extmath::cos(static_cast<core::Extended>(theta));
    const double sd = static_cast<double>(s);
    const double cd = static_cast<double>(c);
    for (int y = 0; y < core::kBandRows; ++y) {
      const float* u = warpU + static_cast<std::size_t>(y) * kRow;
      const float* v = warpV + static_cast<std::size_t>(y) * kRow;
      std::uint32_t* out = band + static_cast<std::size_t>(y) * kRow;
      if (warpRowAvx2(u, v, sd, cd, texels, off, out)) redoNearPixels(u, v, s, c, sd, cd, texels, off, out);
    }
    return;
  }
#endif
  drawWarpDouble(band, texels, warpU, warpV, theta, off);
}

}  // namespace marovel::scenes
