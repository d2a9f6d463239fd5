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
      Gear g;
      g.cx = cx;
      g.cy = cy;
      g.tipRadius = radius;
      g.rootRadius = radius - std::max(6.0f, radius * 0.12f);
      g.teeth = std::max(10, int(radius / 6.0f));
      g.phase = marks.range(0, kPiF);
      g.boreRadius = radius * 0.12f;
      g.spokes = spokes;
      g.hubRadius = radius * 0.28f;
      g.rimRadius = radius * 0.74f;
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
        for (int k = 0; k < 6; ++k) wheel(right - 355 + 62.0f * k, 190 + (k % 2 ? 22.0f : -22.0f), 32, 0, 0.7f, 1.0f);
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

  // The channel follows the overlay's trail, which runs down from the top edge at x 480, left
  // along y 37, down x 397, right along y 162, up x 558 and out along y 62 to the right edge
  // (band coordinates of the trail's pixel centres).
  Plane channel(kBandWidth, kBandHeight);
  const float trail[][2] = {{480.5f, -4}, {480.5f, 37.5f}, {397.5f, 37.5f}, {397.5f, 162.5f},
                            {558.5f, 162.5f}, {558.5f, 62.5f}, {644, 62.5f}};
  for (int k = 0; k + 1 < 7; ++k)
    drawLine(channel, trail[k][0], trail[k][1], trail[k + 1][0], trail[k + 1][1], 5.0f, 1.0f);
  blur(channel, 1, 1);

  Plane inset(kBandWidth, kBandHeight);
  for (int y = 0; y < kBandHeight; ++y)
    for (int x = 0; x < kBandWidth; ++x)
      inset.at(x, y) = coverage(boxDistance(x + 0.5f, y + 0.5f, insetCx, insetCy, insetHx, insetHy, 10));
  blur(inset, 2, 2);

  for (int y = 0; y < kBandHeight; ++y)
    for (int x = 0; x < kBandWidth; ++x) {
      const float fx = x + 0.5f, fy = y + 0.5f;
      float h = height.at(x, y);
      if (!inInset(fx, fy) && !nearEmblem(fx, fy)) h -= 0.16f * seams.at(x, y);
      h += 0.28f * rivets.at(x, y) + 0.46f * raised.at(x, y);
      // The inset is one flat level; its bevel lies outside the panel's area.
      h = mix(h, 0.36f, inset.at(x, y));
      // The overlay's trail of running dots lies in a milled channel.
      h -= 0.2f * channel.at(x, y);
      height.at(x, y) = h;
    }
  return toBytes(height);
}

Bytes makeStreaks(int rows) {
  // The plate reads through how its slopes shift this texture: where the texture is flat the
  // relief is invisible, where it changes steeply the bevels light up on one side and darken on
  // the other. So the texture is a sweep of broad slanted bands of light with steep, soft edges
  // (about 12 pixels), sliding sideways across the plate at 50 pixels a second: each edge that
  // passes draws the relief, and the plate brightens and darkens as the bands go by, a band or a
  // gap about every 8 seconds.
  Plane plane(kStripWidth, rows);
  Rng rng(0x73747265u);
  struct Band {
    float start, width, value;
  };
  std::vector<Band> bands;
  for (float u = 0; u < kStripWidth - 120;) {
    Band band;
    band.start = u;
    band.width = rng.range(370, 430);
    band.value = rng.range(0.94f, 1.0f);
    u += band.width + rng.range(380, 420);
    if (u > kStripWidth - 40) break;
    bands.push_back(band);
  }
  constexpr float kSlant = 0.35f, kEdge = 12.0f;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < kStripWidth; ++x) {
      // u runs along the slant; the bands repeat with the strip's width along it, so every row
      // tiles.
      const float u = float(x) + kSlant * float(y);
      float light = 0;
      for (const Band& band : bands) {
        float d = u - band.start;
        d -= kStripWidth * std::floor(d / kStripWidth);  // 0 .. width
        const float rise = smoothstep(-kEdge, kEdge, d < kStripWidth / 2 ? d : d - kStripWidth);
        const float end = d - band.width;
        const float fall = 1.0f - smoothstep(-kEdge, kEdge, end < kStripWidth / 2 ? end : end - kStripWidth);
        light = std::max(light, band.value * std::min(rise, fall));
      }
      const float grain = fbm(float(x), float(y), 64, 3, 61u, kStripWidth);
      plane.at(x, y) = clamp01(0.02f + 0.04f * grain + light * (0.96f + 0.08f * grain));
    }
  // Glints: small four-pointed stars.
  for (int i = 0; i < 60; ++i) {
    const float cx = rng.range(0, kStripWidth), cy = rng.range(4, float(rows) - 4);
    const float arm = rng.range(4, 9);
    drawLine(plane, cx - arm, cy, cx + arm, cy, 1.0f, 0.9f, true);
    drawLine(plane, cx, cy - arm * 0.6f, cx, cy + arm * 0.6f, 1.0f, 0.9f, true);
  }
  return toBytes(plane);
}

}  // namespace marovel::forge
