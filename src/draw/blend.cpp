// blend.cpp: the viewport blends and the saturated pixel add.
// blendViewport has SSE2 and AVX2 forms (16-bit lanes) beside the byte-at-a-time reference.
#include "draw/blend.hpp"

#include "core/simd.hpp"

namespace marovel::draw {

using core::FrameBuffer;
using core::haveAvx2;
using core::kBandBytes;
using core::kFrameWidth;
using core::SimdForm;

// Every byte k of the band: d := ((s - d) * factor + d * 256) >> 8, kept to 8 bits. Only bits 8..15
// of the 32-bit sum survive, and those depend only on the low 16 bits of each term, so 16-bit
// wrapping arithmetic gives the same bytes for every factor.
void blendViewportReference(const std::uint8_t* source, FrameBuffer& frame, std::uint32_t factor) {
  std::uint8_t* band = frame.bandBytes();
  for (std::size_t k = 0; k < kBandBytes; ++k) {
    const std::uint32_t s = source[k];
    const std::uint32_t d = band[k];
    const std::uint32_t r = ((s - d) * factor + d * 256u) >> 8;
    band[k] = static_cast<std::uint8_t>(r);
  }
}

namespace {

// The same byte formula on 16-bit lanes: widen, (s - d) * f + (d << 8) wrapping, keep the high
// byte. Handles bytes [k, end) in steps of 16 and returns where it stopped.
#if defined(MAROVEL_SIMD_SSE2)
// With kOver, d is the byte background instead of the band's byte, and the band is not read.
template <bool kOver = false>
std::size_t blendSse2(const std::uint8_t* source, std::uint8_t* band, std::size_t k, std::size_t end,
                      std::uint32_t factor, std::uint8_t background = 0) {
  const __m128i f = _mm_set1_epi16(static_cast<short>(factor & 0xFFFFu));
  const __m128i zero = _mm_setzero_si128();
  if constexpr (kOver) {
    // With d the constant background, (s - d) * f + d * 256 is s * f + c for the one 16-bit
    // constant c = d * 256 - d * f, wrapping alike.
    const __m128i c = _mm_set1_epi16(static_cast<short>((background * 256u - background * factor) & 0xFFFFu));
    for (; k + 16 <= end; k += 16) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + k));
      const __m128i rLo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), f), c), 8);
      const __m128i rHi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), f), c), 8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(band + k), _mm_packus_epi16(rLo, rHi));
    }
    return k;
  }
  const __m128i over = _mm_set1_epi8(static_cast<char>(background));
  for (; k + 16 <= end; k += 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + k));
    const __m128i d = kOver ? over : _mm_loadu_si128(reinterpret_cast<const __m128i*>(band + k));
    const __m128i dLo = _mm_unpacklo_epi8(d, zero);
    const __m128i dHi = _mm_unpackhi_epi8(d, zero);
    const __m128i rLo =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(s, zero), dLo), f),
                                     _mm_slli_epi16(dLo, 8)),
                       8);
    const __m128i rHi =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(s, zero), dHi), f),
                                     _mm_slli_epi16(dHi, 8)),
                       8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(band + k), _mm_packus_epi16(rLo, rHi));
  }
  return k;
}
#endif

#if defined(MAROVEL_SIMD_AVX2)
// 32 bytes per step. The unpacks and the pack both work within 128-bit lanes, so bytes keep
// their order.
template <bool kOver = false>
__attribute__((target("avx2"))) std::size_t blendAvx2(const std::uint8_t* source, std::uint8_t* band,
                                                      std::size_t k, std::size_t end, std::uint32_t factor,
                                                      std::uint8_t background = 0) {
  const __m256i f = _mm256_set1_epi16(static_cast<short>(factor & 0xFFFFu));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i over = _mm256_set1_epi8(static_cast<char>(background));
  for (; k + 32 <= end; k += 32) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + k));
    const __m256i d = kOver ? over : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(band + k));
    const __m256i dLo = _mm256_unpacklo_epi8(d, zero);
    const __m256i dHi = _mm256_unpackhi_epi8(d, zero);
    const __m256i rLo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(s, zero), dLo), f),
                         _mm256_slli_epi16(dLo, 8)),
        8);
    const __m256i rHi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(s, zero), dHi), f),
                         _mm256_slli_epi16(dHi, 8)),
        8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(band + k), _mm256_packus_epi16(rLo, rHi));
  }
  return k;
}
#endif

template <bool kOver = false>
void blendBytes(const std::uint8_t* source, std::uint8_t* band, std::size_t k, std::size_t end,
                std::uint32_t factor, std::uint8_t background = 0) {
  for (; k < end; ++k) {
    const std::uint32_t s = source[k];
    const std::uint32_t d = kOver ? background : band[k];
    band[k] = static_cast<std::uint8_t>(((s - d) * factor + d * 256u) >> 8);
  }
}

}  // namespace

void blendViewportWith(SimdForm form, const std::uint8_t* source, FrameBuffer& frame, std::uint32_t factor) {
  std::uint8_t* band = frame.bandBytes();
  std::size_t k = 0;
#if defined(MAROVEL_SIMD_AVX2)
  if (form == SimdForm::kAvx2 && haveAvx2()) k = blendAvx2(source, band, k, kBandBytes, factor);
#endif
#if defined(MAROVEL_SIMD_SSE2)
  if (form != SimdForm::kReference) k = blendSse2(source, band, k, kBandBytes, factor);
#endif
  blendBytes(source, band, k, kBandBytes, factor);
}

void blendViewport(const std::uint8_t* source, FrameBuffer& frame, std::uint32_t factor) {
  if (factor == 0) return;  // r = d exactly
  blendViewportWith(SimdForm::kAvx2, source, frame, factor);
}

void blendViewportOverWith(SimdForm form, const std::uint8_t* source, FrameBuffer& frame, std::uint32_t factor,
                           std::uint8_t background) {
  std::uint8_t* band = frame.bandBytes();
  std::size_t k = 0;
#if defined(MAROVEL_SIMD_AVX2)
  if (form == SimdForm::kAvx2 && haveAvx2()) k = blendAvx2<true>(source, band, k, kBandBytes, factor, background);
#endif
#if defined(MAROVEL_SIMD_SSE2)
  if (form != SimdForm::kReference) k = blendSse2<true>(source, band, k, kBandBytes, factor, background);
#endif
  blendBytes<true>(source, band, k, kBandBytes, factor, background);
}

void blendViewportOver(const std::uint8_t* source, FrameBuffer& frame, std::uint32_t factor,
                       std::uint8_t background) {
  blendViewportOverWith(SimdForm::kAvx2, source, frame, factor, background);
}

void addPixelSaturated(FrameBuffer& frame, int x, int y, std::uint32_t amount) {
  std::uint8_t* pixel =
      frame.bytes() + (static_cast<std::size_t>(y) * kFrameWidth + static_cast<std::size_t>(x)) * 4;
  for (int channel = 0; channel < 3; ++channel) {
    const std::uint32_t sum = pixel[channel] + amount;  // 32-bit, compared before storing
    pixel[channel] = static_cast<std::uint8_t>(sum > 255u ? 255u : sum);
  }
}

}  // namespace marovel::draw
