// images_landscape.cpp: the byte images of the two bump-lit scenes: the gear frieze and the frost
// of the opening landscape, its rolling terrain, and the riveted plate with its streak texture.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/portable_math.hpp"
#include "gears.hpp"
#include "images.hpp"
#include "noise.hpp"
#include "raster.hpp"
#include "text.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

namespace {

constexpr float kPiF = 3.14159265f;

// Rows 40 to 159 of the band lie under the status panel: dim them a little so the panel stays calm.
float panelRowsDim(int y) {
  const float inside = smoothstep(24.0f, 44.0f, float(y)) * (1.0f - smoothstep(155.0f, 175.0f, float(y)));
  return 1.0f - 0.3f * inside;
}

// Shade of a gear body at signed distance d (negative inside): a bright rim and a softer face.
float gearShade(float d, float face, float rim) {
  const float edge = pmath::exp(d / 3.0f);  // 1 at the outline, falling inside
  return face + (rim - face) * edge;
}

// Draws one gear into a plane (maximum of shade and what is there), repeating across wrapWidth.
void stampGear(Plane& plane, const Gear& gear, float face, float rim, int wrapWidth) {
  const int r = int(std::ceil(gear.tipRadius)) + 2;
  for (int copy = -1; copy <= 1; ++copy) {
    if (wrapWidth == 0 && copy != 0) continue;
    Gear g = gear;
    g.cx += float(copy * wrapWidth);
    const int x0 = std::max(0, int(g.cx) - r), x1 = std::min(plane.width - 1, int(g.cx) + r);
    const int y0 = std::max(0, int(g.cy) - r), y1 = std::min(plane.height - 1, int(g.cy) + r);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const float d = gearDistance(x + 0.5f, y + 0.5f, g);
        const float c = coverage(d);
        if (c <= 0) continue;
        float& dst = plane.at(x, y);
        dst = mix(dst, gearShade(d, face, rim), c);
      }
  }
}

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
    Gear g;
    g.cx = x + r * 0.93f;
    g.cy = centreY + (i % 2 ? swing : -swing);
    g.tipRadius = r;
    g.rootRadius = r - std::max(5.0f, r * 0.13f);
    g.teeth = std::max(8, int(r / 5.5f));
    g.phase = (i % 2) ? kPiF / g.teeth : 0.0f;
    g.boreRadius = r * 0.16f;
    g.spokes = r > 40 ? 4 + int(i % 3) : 0;
    g.hubRadius = r * 0.3f;
    g.rimRadius = r * 0.72f;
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
  Plane plane(kStripWidth, rows);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < kStripWidth; ++x)
      plane.at(x, y) = 0.06f + 0.10f * fbm(float(x), float(y), 256, 4, 11u, kStripWidth);
  Rng rng(0x6D72766Cu);
  gearChain(plane, rng, 78, 18, 34, 8, 0.38f, 0.62f, kStripWidth);
  gearChain(plane, rng, 200, 52, 92, 14, 0.55f, 0.92f, kStripWidth);

  // Large lettering along the bottom, repeated so that it closes over the strip's width.
  Font font("DejaVuSans-Bold.ttf");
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
      const float veins = ridged(float(x), float(y), 160, 5, 23u, kStripWidth);
      const float haze = fbm(float(x), float(y), 64, 3, 29u, kStripWidth);
      float v = 0.08f + 0.42f * veins * veins + 0.12f * haze;
      v = std::max(v, crystals.at(x, y) * 0.9f);
      // Band rows 40 to 159 read frost rows 78 to 197.
      plane.at(x, y) = v * panelRowsDim(y - 38);
    }
  return toBytes(plane);
}

Bytes makeTerrain(int rows) {
  Plane plane(kBandWidth, rows);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < kBandWidth; ++x) {
      const float hills = fbm(float(x), float(y), 190, 5, 41u);
      const float crest = ridged(float(x), float(y), 260, 4, 43u);
      plane.at(x, y) = clamp01(0.12f + 0.55f * hills + 0.42f * crest * crest);
    }
  return toBytes(plane);
}

Bytes makePlateHeights() {
  Plane height(kBandWidth, kBandHeight);
  for (int y = 0; y < kBandHeight; ++y)
    for (int x = 0; x < kBandWidth; ++x)
      height.at(x, y) = 0.30f + 0.03f * fbm(float(x) * 0.1f, float(y) * 2.0f, 24, 3, 51u);

  // The calm inset under the status panel (x 400 to 555, y 40 to 159 of the band): flat inside.
  const float insetCx = 477.5f, insetCy = 99.5f, insetHx = 86, insetHy = 68;
  auto inInset = [&](float x, float y) {
    return boxDistance(x, y, insetCx, insetCy, insetHx, insetHy, 10) < 6;
  };

  Gear emblem;
  emblem.cx = 180;
  emblem.cy = 178;
  emblem.tipRadius = 128;
  emblem.rootRadius = 112;
  emblem.teeth = 18;
  emblem.boreRadius = 26;
  emblem.spokes = 5;
  emblem.hubRadius = 46;
  emblem.rimRadius = 92;
  auto nearEmblem = [&](float x, float y) {
    // The gear and the name are left clear of seams and rivets.
    return pmath::hypot(x - emblem.cx, y - emblem.cy) < emblem.tipRadius + 8 ||
           boxDistance(x, y, 482, 312, 162, 34) < 0;
  };

  // Seams between plates, with rivets beside them.
  Plane seams(kBandWidth, kBandHeight);
  for (int sx = 0; sx <= kBandWidth; sx += 160) drawLine(seams, float(sx), 0, float(sx), kBandHeight, 3, 1);
  for (int sy = 0; sy <= kBandHeight; sy += 120) drawLine(seams, 0, float(sy), kBandWidth, float(sy), 3, 1);
  blur(seams, 1, 1);
  Plane rivets(kBandWidth, kBandHeight);
  auto rivet = [&](float cx, float cy) {
    if (inInset(cx, cy) || nearEmblem(cx, cy)) return;
    for (int y = int(cy) - 5; y <= int(cy) + 5; ++y)
      for (int x = int(cx) - 5; x <= int(cx) + 5; ++x) {
        if (x < 0 || y < 0 || x >= kBandWidth || y >= kBandHeight) continue;
        const float r = pmath::hypot(x + 0.5f - cx, y + 0.5f - cy) / 4.0f;
        if (r < 1) rivets.at(x, y) = std::max(rivets.at(x, y), std::sqrt(1 - r * r));
      }
  };
  for (int sx = 0; sx <= kBandWidth; sx += 160)
    for (int y = 10; y < kBandHeight; y += 20) {
      rivet(sx - 9.0f, float(y));
      rivet(sx + 9.0f, float(y));
    }
  for (int sy = 0; sy <= kBandHeight; sy += 120)
    for (int x = 10; x < kBandWidth; x += 20) {
      rivet(float(x), sy - 9.0f);
      rivet(float(x), sy + 9.0f);
    }

  Plane raised(kBandWidth, kBandHeight);
  for (int y = 0; y < kBandHeight; ++y)
    for (int x = 0; x < kBandWidth; ++x) raised.at(x, y) = coverage(gearDistance(x + 0.5f, y + 0.5f, emblem));
  Font font("DejaVuSans-Bold.ttf");
  font.draw(raised, "MAROVEL", 332, 332, 54, 1.0f);
  // Short, steep bevels: the bump pass shifts its texture by the height difference across two
  // pixels, so the outlines of the relief light up.
  blur(raised, 1, 2);

  Plane inset(kBandWidth, kBandHeight);
  for (int y = 0; y < kBandHeight; ++y)
    for (int x = 0; x < kBandWidth; ++x)
      inset.at(x, y) = coverage(boxDistance(x + 0.5f, y + 0.5f, insetCx, insetCy, insetHx, insetHy, 10));
  blur(inset, 2, 2);

  for (int y = 0; y < kBandHeight; ++y)
    for (int x = 0; x < kBandWidth; ++x) {
      const float fx = x + 0.5f, fy = y + 0.5f;
      float h = height.at(x, y);
      if (!inInset(fx, fy) && !nearEmblem(fx, fy)) h -= 0.10f * seams.at(x, y);
      h += 0.20f * rivets.at(x, y) + 0.34f * raised.at(x, y);
      // The inset is one flat level; its bevel lies outside the panel's area.
      h = mix(h, 0.36f, inset.at(x, y));
      height.at(x, y) = h;
    }
  return toBytes(height);
}

Bytes makeStreaks(int rows) {
  // The plate reads through how its slopes shift this texture, so the texture is smooth at the
  // scale of those shifts (a few to a dozen pixels): soft light pools, broad slanted streaks and
  // a few sharp glints, all sliding sideways across the plate.
  Plane plane(kStripWidth, rows);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < kStripWidth; ++x)
      plane.at(x, y) =
          0.04f + 0.12f * fbm(float(x), float(y), 128, 3, 61u, kStripWidth) +
          0.34f * pmath::pow(0.5f + 0.5f * pmath::sin(y * 0.55f + 6.0f * fbm(float(x), float(y), 256, 2, 63u,
                                                                             kStripWidth)),
                             3.0f);
  Rng rng(0x73747265u);
  auto addGlow = [&](float cx, float cy, float radius, float value) {
    const int r = int(radius * 2.5f);
    for (int y = std::max(0, int(cy) - r); y <= std::min(rows - 1, int(cy) + r); ++y)
      for (int x = int(cx) - r; x <= int(cx) + r; ++x) {
        const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
        const int px = ((x % kStripWidth) + kStripWidth) % kStripWidth;
        plane.at(px, y) += value * pmath::exp(-(dx * dx + dy * dy) / (radius * radius));
      }
  };
  for (int i = 0; i < 26; ++i) {
    // NOTE: drawn in a named order, the last argument first, as the x86-64 data set always had it
    // (see makeFrost).
    const float value = rng.range(0.45f, 0.75f);
    const float radius = rng.range(28, 70);
    const float cy = rng.range(40, float(kBandHeight) - 40);
    const float cx = i * (kStripWidth / 26.0f) + rng.range(-40, 40);
    addGlow(cx, cy, radius, value);
  }
  // Slanted streaks, each a soft band a few dozen pixels wide.
  for (int i = 0; i < 14; ++i) {
    const float c = i * (kStripWidth / 14.0f) + rng.range(-60, 60);
    const float width = rng.range(10, 26), value = rng.range(0.2f, 0.4f);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < kStripWidth; ++x) {
        float d = x + 0.55f * y - c;
        d -= kStripWidth * pmath::round(d / kStripWidth);
        if (std::fabs(d) < width * 3) plane.at(x, y) += value * pmath::exp(-(d * d) / (width * width));
      }
  }
  // Glints: small four-pointed stars.
  for (int i = 0; i < 90; ++i) {
    const float cx = rng.range(0, kStripWidth), cy = rng.range(4, float(rows) - 4);
    const float arm = rng.range(4, 10);
    drawLine(plane, cx - arm, cy, cx + arm, cy, 1.0f, 0.8f, true);
    drawLine(plane, cx, cy - arm * 0.6f, cx, cy + arm * 0.6f, 1.0f, 0.8f, true);
    drawLine(plane, cx - 1, cy, cx + 1, cy, 2.6f, 1.0f, true);
  }
  return toBytes(plane);
}

}  // namespace marovel::forge
