// status_overlay.cpp: the trail, the animation decoder, the rolling dark band, the noise
// disturbance and the magnified blend of the status overlay.
#include "effects/status_overlay.hpp"

#include <cstdlib>
#include <cstring>

#include "assets/images.hpp"
#include "core/simd.hpp"

namespace marovel::effects {
namespace {

// One straight run of the trail: step i lies at (x0 + dx * i, y0 + dy * i).
struct TrailSegment {
  int x0, y0, dx, dy, count;
};

// Six segments, 588 pixels in one unbroken path around the magnified panel.
constexpr TrailSegment kTrail[] = {
    {480, 60, 0, 1, 37},   {480, 97, -1, 0, 83},   {397, 97, 0, 1, 125},
    {397, 222, 1, 0, 161}, {558, 222, 0, -1, 100}, {558, 122, 1, 0, 82},
};

constexpr std::uint32_t kBlinkPeriodMask = 15;  // 16 positions per blink cycle
constexpr std::uint32_t kBlinkDarkCount = 5;    // positions 0..5 of a cycle stay dark
constexpr std::int32_t kIdleStrength = 7;       // disturbance when no animation frame is due
constexpr std::int32_t kBandPeriod = 96;        // the dark band rolls down once per 96 frames
constexpr std::int32_t kNoiseLevels = 128;
constexpr int kMixShift = 5;  // disturbance weights are out of 32

// Lights one trail pixel: each colour byte moves half way to white.
void brighten(std::uint8_t* pixel) {
  for (int b = 0; b < 3; ++b) pixel[b] = static_cast<std::uint8_t>(pixel[b] + ((255 - pixel[b]) >> 1));
}

void drawTrail(StatusOverlay& overlay, core::FrameBuffer& frame) {
  for (const TrailSegment& s : kTrail) {
    for (int i = 0; i < s.count; ++i) {
      if (((overlay.dotIndex + overlay.blinkPhase) & kBlinkPeriodMask) > kBlinkDarkCount) {
        brighten(reinterpret_cast<std::uint8_t*>(frame.row(s.y0 + s.dy * i) + s.x0 + s.dx * i));
      }
      ++overlay.dotIndex;
    }
  }
}

}  // namespace

void loadMooFrames(archive::ArchiveSystem& files, StatusOverlay& overlay) {
  overlay.mooFrames = assets::loadHeld(files, "moo.dat", kMooBytes);
  overlay.mooLoaded = true;
}

void decodeMooFrame(StatusOverlay& overlay, std::int32_t f) {
  // A frame outside the animation (or an animation that was never loaded) decodes nothing.
  if (f < 0 || f >= kMooFrameCount || !overlay.mooLoaded) return;
  const std::size_t start = static_cast<std::size_t>(f) * kMooFrameBytes;
  const std::size_t held = overlay.mooFrames.size();
  // A frame the file holds only in part (or not at all) is decoded from a copy ending in zeros.
  std::uint8_t padded[kMooFrameBytes];
  const std::uint8_t* in = padded;
  if (held >= start + kMooFrameBytes) {
    in = overlay.mooFrames.data() + start;
  } else {
    const std::size_t have = held > start ? held - start : 0;
    if (have != 0) std::memcpy(padded, overlay.mooFrames.data() + start, have);
    std::memset(padded + have, 0, kMooFrameBytes - have);
  }
  // Source rows run bottom to top; each 3-byte cell holds two pixels of 4-bit channels.
  for (int s = 0; s < kPanelRows; ++s) {
    std::uint8_t* out = overlay.statusPanel + (kPanelRows - 1 - s) * kPanelRowBytes;
    for (int n = 0; n < kPanelWidth / 2; ++n, in += 3, out += 8) {
      out[0] = static_cast<std::uint8_t>((in[0] >> 4) * 8);  // blue of pixel 2n
      out[1] = static_cast<std::uint8_t>((in[0] & 15) * 8);  // green of pixel 2n
      out[2] = static_cast<std::uint8_t>((in[1] >> 4) * 8);  // red of pixel 2n
      out[4] = static_cast<std::uint8_t>((in[1] & 15) * 8);  // blue of pixel 2n + 1
      out[5] = static_cast<std::uint8_t>((in[2] >> 4) * 8);  // green of pixel 2n + 1
      out[6] = static_cast<std::uint8_t>((in[2] & 15) * 8);  // red of pixel 2n + 1
    }
  }
}

void darkenPanelBand(StatusOverlay& overlay, std::int32_t t) {
  const std::int32_t m = t % kBandPeriod;
  for (std::int32_t r = 0; r < kPanelRows; ++r) {
    if (std::abs(m - r - 8) >= 5) continue;
    std::uint8_t* row = overlay.statusPanel + r * kPanelRowBytes;
    for (int k = 0; k < kPanelRowBytes; ++k) row[k] = static_cast<std::uint8_t>((4 * row[k] - row[k]) >> 2);
  }
}

void disturbPanel(StatusOverlay& overlay, core::RandomGenerator& random, std::int32_t strength) {
  const std::int32_t a = strength;
  std::uint8_t line[kPanelRowBytes];
  std::int32_t noise[kPanelWidth];
  for (int r = 0; r < kPanelRows; ++r) {
    // A whole number of pixels (12 bytes = 3 pixels per unit), -12a .. 12(a - 1).
    const std::int32_t shift = (core::randomBelow(random, 2 * a) - a) * 12;
    std::uint8_t* row = overlay.statusPanel + r * kPanelRowBytes;
    std::memcpy(line, row, kPanelRowBytes);
    // One noise value per pixel, drawn left to right after the shift.
    core::randomBelowSeries(random, kNoiseLevels, noise, kPanelWidth);
    // Byte k takes line byte (k + shift) mod 312, counted from `at` on and wrapped once.
    std::int32_t at = (shift % kPanelRowBytes + kPanelRowBytes) % kPanelRowBytes;
    for (int p = 0; p < kPanelWidth; ++p) {
      for (int b = 0; b < 4; ++b) {
        row[4 * p + b] = static_cast<std::uint8_t>(((32 - a) * line[at] + a * noise[p]) >> kMixShift);
        if (++at == kPanelRowBytes) at = 0;
      }
    }
  }
}

void blendPanelReference(const StatusOverlay& overlay, core::FrameBuffer& frame) {
  for (int py = 0; py < kPanelRows; ++py) {
    std::uint8_t* top = reinterpret_cast<std::uint8_t*>(frame.row(kPanelTop + 2 * py) + kPanelLeft);
    std::uint8_t* bottom = reinterpret_cast<std::uint8_t*>(frame.row(kPanelTop + 2 * py + 1) + kPanelLeft);
    const std::uint8_t* panel = overlay.statusPanel + py * kPanelRowBytes;
    for (int px = 0; px < kPanelWidth; ++px) {
      for (int b = 0; b < 3; ++b) {
        // The whole 2x2 block takes its background from its top-left pixel.
        const std::uint32_t f = top[8 * px + b];
        const std::uint32_t keep = f - (f >> 2);
        const std::uint32_t v = panel[4 * px + b];
        const auto upper = static_cast<std::uint8_t>(keep + (v >> 1));
        const auto lower = static_cast<std::uint8_t>(keep + (v >> 2));
        top[8 * px + b] = upper;
        top[8 * px + 4 + b] = upper;
        bottom[8 * px + b] = lower;
        bottom[8 * px + 4 + b] = lower;
      }
    }
  }
}

void blendPanel(const StatusOverlay& overlay, core::FrameBuffer& frame) {
#if defined(MAROVEL_SIMD_SSE2)
  // Two panel pixels (four frame pixels of each row) at a time, every byte widened to 16 bits;
  // the sums wrap to a byte as in the plain form (masked before packing, so nothing saturates).
  // The spare bytes are written back with the values they had.
  static_assert(kPanelWidth % 2 == 0);
  const __m128i zero = _mm_setzero_si128();
  const __m128i lowByte = _mm_set1_epi16(0xFF);
  const __m128i spare = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  for (int py = 0; py < kPanelRows; ++py) {
    std::uint32_t* top = frame.row(kPanelTop + 2 * py) + kPanelLeft;
    std::uint32_t* bottom = frame.row(kPanelTop + 2 * py + 1) + kPanelLeft;
    const std::uint8_t* panel = overlay.statusPanel + py * kPanelRowBytes;
    for (int px = 0; px < kPanelWidth; px += 2) {
      __m128i* topAt = reinterpret_cast<__m128i*>(top + 2 * px);
      __m128i* bottomAt = reinterpret_cast<__m128i*>(bottom + 2 * px);
      const __m128i t = _mm_loadu_si128(topAt);
      const __m128i u = _mm_loadu_si128(bottomAt);
      // each block's top-left pixel twice, and its panel pixel twice: blocks px and px + 1
      const __m128i f = _mm_shuffle_epi32(t, _MM_SHUFFLE(2, 2, 0, 0));
      const __m128i v = _mm_shuffle_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(panel + 4 * px)),
                                          _MM_SHUFFLE(1, 1, 0, 0));
      const auto blend = [&](int vShift) {
        const auto half = [&](__m128i f16, __m128i v16) {
          const __m128i keep = _mm_sub_epi16(f16, _mm_srli_epi16(f16, 2));
          return _mm_and_si128(_mm_add_epi16(keep, _mm_srli_epi16(v16, vShift)), lowByte);
        };
        return _mm_packus_epi16(half(_mm_unpacklo_epi8(f, zero), _mm_unpacklo_epi8(v, zero)),
                                half(_mm_unpackhi_epi8(f, zero), _mm_unpackhi_epi8(v, zero)));
      };
      _mm_storeu_si128(topAt, _mm_or_si128(_mm_and_si128(blend(1), colour), _mm_and_si128(t, spare)));
      _mm_storeu_si128(bottomAt, _mm_or_si128(_mm_and_si128(blend(2), colour), _mm_and_si128(u, spare)));
    }
  }
#else
  blendPanelReference(overlay, frame);
#endif
}

void drawStatusOverlay(StatusOverlay& overlay, core::RandomGenerator& random, core::FrameBuffer& frame,
                       std::int32_t t) {
  overlay.dotIndex = 0;
  ++overlay.blinkPhase;
  drawTrail(overlay, frame);
  if (t > 0 && t < kMooFrameCount) {
    decodeMooFrame(overlay, t);
    darkenPanelBand(overlay, t);
    for (const std::int16_t cue : cueFrames) {
      const std::int32_t d = std::abs(cue - t);
      if (d < 3) disturbPanel(overlay, random, 2 * (3 - d));
    }
  } else {
    // No frame due: the panel decays under noise (black before the animation, its last frame after).
    disturbPanel(overlay, random, kIdleStrength);
  }
  blendPanel(overlay, frame);
}

}  // namespace marovel::effects
