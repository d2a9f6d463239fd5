// glows.cpp: the glows: one large soft flare with its spikes, and three small sprites in tints.
#include <algorithm>
#include <cmath>

#include "core/portable_math.hpp"
#include "images.hpp"
#include "kit/raster.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

// Draws a 128-square picture. Each pixel sums a Gaussian core, an exponential halo and two
// axis-aligned spikes, then fades to zero between radius 50 and 63 so the border is black. The
// colour moves from blue to white as the core grows; at the centre pixel (r ≈ 0.71) the core is ≈
// 0.994, so it is nearly white.
Bytes makeBigFlare() {
  constexpr int kSide = 128;
  Picture pic(kSide, kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const float dx = x + 0.5f - kSide / 2.0f, dy = y + 0.5f - kSide / 2.0f;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float core = pmath::exp(-r * r / 90.0f);
      const float halo = 0.45f * pmath::exp(-r / 16.0f);
      const float spikes = 0.35f * (pmath::exp(-std::fabs(dy) / 1.3f) + pmath::exp(-std::fabs(dx) / 1.3f)) *
                           pmath::exp(-r / 30.0f);
      const float fade = 1.0f - smoothstep(50, 63, r);
      const float v = (core + halo + spikes) * fade;
      pic.at(x, y) = mix(Colour{0.35f, 0.6f, 1.0f}, Colour{1.0f, 1.0f, 1.0f}, clamp01(core * 1.2f)) * v;
    }
  return tgaFile(pic);
}

// Tint is clamped to 0..2, so an out-of-range value picks the nearest tint. Brightness fades out
// between radius 24 and 31 and is capped at 1. toBgra gives 64·64·4 = 16384 bytes, the size
// fixedSizes lists.
Bytes makeFlare(int tint) {
  constexpr int kSide = 64;
  const Colour tints[3] = {{0.45f, 0.72f, 1.0f}, {0.80f, 0.95f, 1.0f}, {0.62f, 0.58f, 1.0f}};
  const Colour t = tints[std::clamp(tint, 0, 2)];
  Picture pic(kSide, kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const float dx = x + 0.5f - kSide / 2.0f, dy = y + 0.5f - kSide / 2.0f;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float v =
          (pmath::exp(-r * r / 40.0f) + 0.35f * pmath::exp(-r / 8.0f)) * (1.0f - smoothstep(24, 31, r));
      pic.at(x, y) = mix(t, Colour{1, 1, 1}, clamp01(pmath::exp(-r * r / 20.0f))) * std::min(1.0f, v);
    }
  return toBgra(pic, 0);
}

}  // namespace marovel::forge
