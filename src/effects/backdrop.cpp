// backdrop.cpp: loading and composing scene G's backdrop.
#include "effects/backdrop.hpp"

#include <algorithm>
#include <cstring>

#include "assets/images.hpp"
#include "core/simd.hpp"
#include "core/tables.hpp"
#include "draw/sprites.hpp"

namespace marovel::effects {
namespace {

constexpr std::uint32_t kGreetsColumnMask = kGreetsWidth - 1;  // column mod 4096 on the low bits
constexpr int kLowerBaseRow = 385;                             // text row 0 of the mirrored lower band
constexpr int kLowerLastColumn = 360;
constexpr int kLowerColumns = kLowerLastColumn + 1;
constexpr int kUpperTopRow = 258;
constexpr int kUpperFirstColumn = 480;
constexpr int kUpperColumns = core::kFrameWidth - kUpperFirstColumn;
constexpr int kTextOffset = 60;  // the lower band reads 60 columns ahead, the upper 60 behind
constexpr std::uint32_t kColourMask = 0x00FFFFFFu;

void setSpare(core::FrameBuffer& frame, int x, int y, std::uint8_t alpha) {
  frame.bytes()[(static_cast<std::size_t>(y) * core::kFrameWidth + x) * 4 + 3] = alpha;
}

// The back picture into frame, and the clouds into work with every spare byte cleared.
void copyPictures(const BackdropImages& images, core::FrameBuffer& frame, core::FrameBuffer& work) {
  std::memcpy(frame.bandBytes(), images.back01.data(), core::kBandBytes);
  std::uint32_t* out = work.band();
  const std::uint8_t* clouds = images.clouds.data();
  for (std::size_t k = 0; k < core::kBandPixels; ++k) {
    std::uint32_t p;
    std::memcpy(&p, clouds + 4 * k, 4);
    out[k] = p & kColourMask;
  }
}

// The text's masks in work's spare bytes, a byte at a time through the shade table.
void maskTextReference(const BackdropImages& images, core::FrameBuffer& work, std::uint32_t base) {
  const core::ShadeTable& shade = core::sharedShadeTable();
  for (int j = 0; j < kGreetsRows; ++j) {
    const std::uint8_t* strip = images.greets.data() + static_cast<std::size_t>(j) * kGreetsWidth;
    // Lower band, upside down: opaque up to column 105, fading out towards column 360.
    for (int x = 0; x <= kLowerLastColumn; ++x) {
      const std::uint32_t a = std::min(255, kLowerLastColumn - x);
      const std::uint8_t g = strip[(static_cast<std::uint32_t>(x + kTextOffset) + base) & kGreetsColumnMask];
      setSpare(work, x, kLowerBaseRow - j, shade.at(a, g));
    }
    // Upper band: fades in from column 480, reaching 159 at column 639.
    for (int x = kUpperFirstColumn; x < core::kFrameWidth; ++x) {
      const std::uint32_t a = static_cast<std::uint32_t>(x - kUpperFirstColumn);
      const std::uint8_t g = strip[(static_cast<std::uint32_t>(x - kTextOffset) + base) & kGreetsColumnMask];
      setSpare(work, x, kUpperTopRow + j, shade.at(a, g));
    }
  }
}

// The blends of the two text bands. Columns 350..360 of the lower band and 480..489 of the upper
// stay unblended here; scene G's twisted object blends the rectangle from column 350 to 489, rows
// 258 to 385.
void blendBands(core::FrameBuffer& frame, const core::FrameBuffer& work) {
  draw::blendAlphaRect(frame, work, 0, kLowerBaseRow - kGreetsRows + 1, 350, kGreetsRows);
  draw::blendAlphaRect(frame, work, 490, kUpperTopRow, 150, kGreetsRows);
}

#if defined(MAROVEL_SIMD_SSE2)
// The text's opacity per column, in 16 bits: the lower band's min(255, 360 - x) over columns
// 0..360, the upper band's x - 480 over columns 480..639.
struct Opacities {
  std::uint16_t lower[kLowerColumns];
  std::uint16_t upper[kUpperColumns];
};

constexpr Opacities kOpacities = [] {
  Opacities o{};
  for (int x = 0; x < kLowerColumns; ++x)
    o.lower[x] = static_cast<std::uint16_t>(std::min(255, kLowerLastColumn - x));
  for (int x = 0; x < kUpperColumns; ++x) o.upper[x] = static_cast<std::uint16_t>(x);
  return o;
}();

// count strip bytes from column `start` on, the wrap at 4096 undone.
void unwrapStrip(const std::uint8_t* strip, std::uint32_t start, int count, std::uint8_t* out) {
  const auto head = std::min<std::size_t>(static_cast<std::size_t>(count), kGreetsWidth - start);
  std::memcpy(out, strip + start, head);
  std::memcpy(out + head, strip, static_cast<std::size_t>(count) - head);
}

// One band's row of mask bytes, 16 pixels a step: opacity times text byte in 16 bits, divided by
// 255 exactly as (y + (y >> 8)) >> 8 with y = n + 1 (at most 65,280 for n up to 255 * 255, as the
// shade table holds), narrowed, then moved to the top byte of each pixel, whose spare byte is
// clear. The last count mod 16 pixels take the same sum one at a time.
void maskRowSse2(std::uint32_t* pixels, const std::uint8_t* text, const std::uint16_t* opacity, int count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi16(1);
  const auto div255 = [&](__m128i n) {
    const __m128i y = _mm_add_epi16(n, one);
    return _mm_srli_epi16(_mm_add_epi16(y, _mm_srli_epi16(y, 8)), 8);
  };
  int k = 0;
  for (; k + 16 <= count; k += 16) {
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
    const __m128i aLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(opacity + k));
    const __m128i aHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(opacity + k + 8));
    const __m128i qLo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(g, zero), aLo));
    const __m128i qHi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(g, zero), aHi));
    const __m128i q = _mm_packus_epi16(qLo, qHi);
    const __m128i wLo = _mm_unpacklo_epi8(zero, q), wHi = _mm_unpackhi_epi8(zero, q);
    const __m128i spares[4] = {_mm_unpacklo_epi16(zero, wLo), _mm_unpackhi_epi16(zero, wLo),
                               _mm_unpacklo_epi16(zero, wHi), _mm_unpackhi_epi16(zero, wHi)};
    for (int i = 0; i < 4; ++i) {
      auto* p = reinterpret_cast<__m128i*>(pixels + k + 4 * i);
      _mm_storeu_si128(p, _mm_or_si128(_mm_loadu_si128(p), spares[i]));
    }
  }
  for (; k < count; ++k) {
    const std::uint32_t n = std::uint32_t{opacity[k]} * text[k];
    pixels[k] |= ((n + 1 + ((n + 1) >> 8)) >> 8) << 24;
  }
}

// maskTextReference's bytes, a row of 16 at a time.
void maskTextSse2(const BackdropImages& images, core::FrameBuffer& work, std::uint32_t base) {
  std::uint8_t text[kLowerColumns];
  for (int j = 0; j < kGreetsRows; ++j) {
    const std::uint8_t* strip = images.greets.data() + static_cast<std::size_t>(j) * kGreetsWidth;
    unwrapStrip(strip, (kTextOffset + base) & kGreetsColumnMask, kLowerColumns, text);
    maskRowSse2(work.row(kLowerBaseRow - j), text, kOpacities.lower, kLowerColumns);
    unwrapStrip(strip, (kUpperFirstColumn - kTextOffset + base) & kGreetsColumnMask, kUpperColumns, text);
    maskRowSse2(work.row(kUpperTopRow + j) + kUpperFirstColumn, text, kOpacities.upper, kUpperColumns);
  }
}
#endif

bool imagesReady(const BackdropImages& images) {
  return images.back01.size() >= core::kBandBytes && images.clouds.size() >= core::kBandBytes &&
         images.greets.size() >= kGreetsBytes;
}

}  // namespace

void loadBackdropImages(archive::ArchiveSystem& files, BackdropImages& images) {
  images.back01 = assets::loadImage(files, "back01.tga");
  images.clouds = assets::loadImage(files, "clouds.tga");
  images.greets = assets::loadImage(files, "greets.tga");
}

void composeBackdrop(const BackdropImages& images, core::FrameBuffer& frame, core::FrameBuffer& work,
                     std::int32_t scroll) {
  composeBackdropWith(core::SimdForm::kSse2, images, frame, work, scroll);
}

void composeBackdropWith(core::SimdForm form, const BackdropImages& images, core::FrameBuffer& frame,
                         core::FrameBuffer& work, std::int32_t scroll) {
  if (!imagesReady(images)) return;
  copyPictures(images, frame, work);
  const auto base = static_cast<std::uint32_t>(scroll);
#if defined(MAROVEL_SIMD_SSE2)
  if (form != core::SimdForm::kReference) {
    maskTextSse2(images, work, base);
    blendBands(frame, work);
    return;
  }
#endif
  (void)form;
  maskTextReference(images, work, base);
  blendBands(frame, work);
}

void composeBackdropReference(const BackdropImages& images, core::FrameBuffer& frame, core::FrameBuffer& work,
                              std::int32_t scroll) {
  composeBackdropWith(core::SimdForm::kReference, images, frame, work, scroll);
}

}  // namespace marovel::effects
