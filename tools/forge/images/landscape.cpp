// landscape.cpp: the byte images of the opening landscape: the frieze of gears and lettering
// that scrolls across it, the frost strip with its landmarks, and the rolling terrain.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/portable_math.hpp"
#include "images.hpp"
#include "kit/gears.hpp"
#include "kit/noise.hpp"
#include "kit/raster.hpp"
#include "kit/text.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

namespace {

// Rows 40 to 159 of the band lie under the status panel: dim them a little so the panel stays calm.
float panelRowsDim(int y) {
  const float inside = smoothstep(24.0f, 44.0f, float(y)) * (1.0f - smoothstep(155.0f, 175.0f, float(y)));
  return 1.0f - 0.3f * inside;
}

// The wheels of the frieze's chains and of the frost's landmarks.
constexpr GearProportions kChainWheel{
    .minToothDepth = 5.0f, .toothDepth = 0.13f, .bore = 0.16f, .hub = 0.3f, .rim = 0.72f};
constexpr GearProportions kLandmarkWheel{
    .minToothDepth = 6.0f, .toothDepth = 0.12f, .bore = 0.12f, .hub = 0.28f, .rim = 0.74f};

// A chain of meshing gears along y = centreY, scaled so that it closes over wrapWidth.
void gearChain(Plane& plane, Rng& rng, float centreY, float minRadius, float maxRadius, float swing,
               float face, float rim, int wrapWidth) {
  std::vector<float> radii;
  float total = 0;
  while (total < wrapWidth) {
    const float r = rng.range(minRadius, maxRadius);
    radii.push_back(r);
    total += 2 * r * 0.93f;
  }
  const float scale = float(wrapWidth) / total;
  float x = 0;
  for (std::size_t i = 0; i < radii.size(); ++i) {
    const float r = radii[i] * scale;
    const int teeth = std::max(8, int(r / 5.5f));
    const Gear g = proportionedGear(x + r * 0.93f, centreY + (i % 2 ? swing : -swing), r, teeth,
                                    (i % 2) ? kPiF / teeth : 0.0f, r > 40 ? 4 + int(i % 3) : 0, kChainWheel);
    stampGear(plane, g, face, rim, wrapWidth);
    x += 2 * r * 0.93f;
  }
}

// A six-armed frost crystal with side branches, drawn with wrapping columns.
void frostCrystal(Plane& plane, Rng& rng, float cx, float cy) {
  const float base = rng.range(0, kPiF / 3);
  const float arm = rng.range(10, 46);
  const float value = rng.range(0.55f, 0.95f);
  for (int k = 0; k < 6; ++k) {
    const float a = base + k * kPiF / 3;
    const float ex = cx + pmath::cos(a) * arm, ey = cy + pmath::sin(a) * arm;
    drawLine(plane, cx, cy, ex, ey, 1.1f, value, true);
    for (float s = arm * 0.25f; s < arm * 0.9f; s += arm * 0.2f) {
      const float px = cx + pmath::cos(a) * s, py = cy + pmath::sin(a) * s;
      const float side = (arm - s) * 0.45f;
      for (int sgn = -1; sgn <= 1; sgn += 2) {
        const float b = a + sgn * kPiF / 3;
        drawLine(plane, px, py, px + pmath::cos(b) * side, py + pmath::sin(b) * side, 0.9f, value * 0.8f,
                 true);
      }
    }
  }
}

}  // namespace

Bytes makeGearFrieze(int rows) {
  Plane plane = noisePlane(
      kStripWidth, rows,
      {.scale = 256, .octaves = 4, .seed = 11u, .wrapWidth = kStripWidth, .base = 0.06f, .amount = 0.10f});
  Rng rng(0x6D72766Cu);
  gearChain(plane, rng, 78, 18, 34, 8, 0.38f, 0.62f, kStripWidth);
  gearChain(plane, rng, 200, 52, 92, 14, 0.55f, 0.92f, kStripWidth);

  // Large lettering along the bottom, repeated so that it closes over the strip's width.
  Font font(kBoldFace);
  const std::string phrase = "MAROVEL  COLD GEARWHEELZ  ";
  const int size = 74;
  const float width = font.measure(phrase, size);
  const int copies = std::max(1, int(kStripWidth / width));
  Plane letters(kStripWidth, rows);
  for (int i = 0; i < copies; ++i)
    font.draw(letters, phrase, float(i) * kStripWidth / copies, 350, size, 1.0f, true);
  Plane halo = letters;
  blur(halo, 3, 2, true);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < kStripWidth; ++x) {
      float v = plane.at(x, y) * (1.0f - std::min(1.0f, halo.at(x, y) * 1.6f));
      // The gears brighten and fade along the strip (a period of 1365 columns, three over its
      // width, so it still tiles), a different light every 8 seconds of the scroll.
      v *= 0.6f + 0.6f * pmath::sin(2.0f * kPiF * 3.0f * float(x) / float(kStripWidth));
      v = std::max(v, letters.at(x, y) * 0.97f);
      plane.at(x, y) = v * panelRowsDim(y);
    }
  return toBytes(plane);
}

Bytes makeFrost() {
  Plane crystals(kStripWidth, kBandHeight);
  Rng rng(0x66726F73u);
  for (int i = 0; i < 420; ++i) {
    // NOTE: the draws are named so that their order is the program's, not the compiler's: a call's
    // arguments have no order in C++, and GCC evaluates them in different orders on x86-64 and
    // arm64. y comes first, as the x86-64 data set always had it.
    const float cy = rng.range(0, kBandHeight);
    const float cx = rng.range(0, kStripWidth);
    frostCrystal(crystals, rng, cx, cy);
  }
  Plane plane(kStripWidth, kBandHeight);
  for (int y = 0; y < kBandHeight; ++y)
    for (int x = 0; x < kStripWidth; ++x) {
      // The cell sizes divide the strip's width, so the noise tiles with it.
      const float veins = ridged(float(x), float(y), 128, 5, 23u, kStripWidth);
      const float haze = fbm(float(x), float(y), 64, 3, 29u, kStripWidth);
      float v = 0.06f + 0.30f * veins * veins + 0.10f * haze;
      v = std::max(v, crystals.at(x, y) * 0.8f);
      plane.at(x, y) = v;
    }
  // The landmarks of the journey. The opening scene reads this strip from column 3456 leftwards,
  // 50 columns a second, so each 400 columns is 8 seconds of the scene: from the right end to the
  // left, a stretch of each kind in turn, big bright wheels that pass behind the frieze. Each
  // landmark stays inside its stretch, and the stretches keep clear of the strip's ends (48
  // columns of plain frost each side), so the strip still tiles.
  Rng marks(0x6C616E64u);
  for (int stretch = 0; stretch < 10; ++stretch) {
    const float right = kStripWidth - 48.0f - 400.0f * stretch;  // the stretch spans right - 400 .. right
    const int kind = stretch % 5;
    auto wheel = [&](float cx, float cy, float radius, int spokes, float face, float rim) {
      const float phase = marks.range(0, kPiF);
      const Gear g =
          proportionedGear(cx, cy, radius, std::max(10, int(radius / 6.0f)), phase, spokes, kLandmarkWheel);
      stampGear(plane, g, face, rim, kStripWidth);
    };
    const float mid = right - 200 + marks.range(-10, 10);
    switch (kind) {
      case 0:  // one great wheel rising from below
        wheel(mid, 330, 170, 6, 0.75f, 1.0f);
        break;
      case 1:  // two wheels side by side, one high, one low
        wheel(mid - 85, 150, 105, 5, 0.7f, 1.0f);
        wheel(mid + 105, 250, 80, 4, 0.75f, 1.0f);
        break;
      case 2:  // a chain of small cogs across the middle
        for (int k = 0; k < 6; ++k)
          wheel(right - 355 + 62.0f * k, 190 + (k % 2 ? 22.0f : -22.0f), 32, 0, 0.7f, 1.0f);
        break;
      case 3:  // open frost: a few crystals brighter than the rest
        for (int k = 0; k < 6; ++k) {
          const float cy = marks.range(60, 320);
          const float cx = right - marks.range(60, 340);
          frostCrystal(plane, marks, cx, cy);
        }
        break;
      default:  // a high wheel and a low one
        wheel(mid - 60, 95, 70, 4, 0.75f, 1.0f);
        wheel(mid + 70, 300, 115, 6, 0.7f, 1.0f);
        break;
    }
  }
  // Band rows 40 to 159 read frost rows 78 to 197: dim them so the status panel stays calm.
  for (int y = 0; y < kBandHeight; ++y)
    for (int x = 0; x < kStripWidth; ++x) plane.at(x, y) *= panelRowsDim(y - 38);
  return toBytes(plane);
}

Bytes makeTerrain(int rows) {
  // The height plane of the opening scene scrolls up one row every 20 ms: 400 rows are 8 seconds.
  // Its character changes along the way: gentle swells, then sharp ridges, then terraces, in turn,
  // each blending into the next over about a hundred rows.
  Plane plane(kBandWidth, rows);
  for (int y = 0; y < rows; ++y) {
    const float phase = float(y) / 400.0f;
    const float swell = 0.5f + 0.5f * pmath::cos(phase * 2.0f * kPiF / 3.0f);
    const float ridge = 0.5f + 0.5f * pmath::cos((phase - 1.0f) * 2.0f * kPiF / 3.0f);
    const float terrace = 0.5f + 0.5f * pmath::cos((phase - 2.0f) * 2.0f * kPiF / 3.0f);
    for (int x = 0; x < kBandWidth; ++x) {
      const float hills = fbm(float(x), float(y), 190, 5, 41u);
      const float crest = ridged(float(x), float(y), 130, 4, 43u);
      const float steps = std::floor(hills * 7.0f) / 7.0f;
      const float h = swell * (0.15f + 0.7f * hills) + ridge * (0.1f + 0.8f * crest * crest) +
                      terrace * (0.15f + 0.7f * steps);
      plane.at(x, y) = clamp01(h / (swell + ridge + terrace));
    }
  }
  return toBytes(plane);
}

}  // namespace marovel::forge
