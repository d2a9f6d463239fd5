// stills.cpp: the two still pictures: the title over interlocking gears, and the
// portrait of a mechanical figure in a top hat. Both keep the areas the scenes draw over dark.
#include <algorithm>
#include <array>
#include <cmath>

#include "core/portable_math.hpp"
#include "images.hpp"
#include "kit/gears.hpp"
#include "kit/noise.hpp"
#include "kit/raster.hpp"
#include "kit/text.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

namespace {

// Light from the upper left and in front.
constexpr float kLightX = -0.55f, kLightY = -0.55f, kLightZ = 0.63f;

// Lit colour of a point on a bulging ellipse (nx, ny from -1 to 1 across it).
Colour litBulge(const Colour& base, float nx, float ny, float rimStrength) {
  // (nx, ny) is treated as the normal of a hemisphere over the ellipse. Clamping n2 to 1 keeps
  // sqrt real at and beyond the outline, where nz becomes 0. At the centre diffuse is 0.63, so
  // base is scaled by 0.25 + 0.85 * 0.63, about 0.79. The highlight is diffuse raised to the 24th
  // power. The cold rim tint appears only where nx > 0 and reaches rimStrength at nx = 1.
  const float n2 = std::min(1.0f, nx * nx + ny * ny);
  const float nz = std::sqrt(1 - n2);
  const float diffuse = std::max(0.0f, nx * kLightX + ny * kLightY + nz * kLightZ);
  const float spec = pmath::pow(std::max(0.0f, diffuse), 24.0f);
  const float rim = pmath::pow(std::max(0.0f, nx), 4.0f) * rimStrength;  // cold light from the right
  return base * (0.25f + 0.85f * diffuse) + Colour{0.9f, 0.95f, 1.0f} * (0.5f * spec) +
         Colour{0.25f, 0.45f, 0.7f} * rim;
}

// A steel gear painted with light from the upper left, a bright rim and a dark bore.
void paintGear(Picture& pic, const Gear& g, const Colour& steel) {
  // The paint area is the gear's tip square with 2 pixels to spare. Light runs from 1.45 at the
  // upper left (dx = dy = -1) down to 0.05 at the lower right, and exp(d / 2.5) adds a pale rim
  // that is 1 at d = 0.
  const int r = int(g.tipRadius) + 2;
  paint(
      pic, int(g.cx) - r, int(g.cy) - r, int(g.cx) + r, int(g.cy) + r,
      [&](float x, float y) { return gearDistance(x, y, g); },
      [&](float x, float y, float d) {
        const float dx = (x - g.cx) / g.tipRadius, dy = (y - g.cy) / g.tipRadius;
        const float light = 0.75f - 0.35f * (dx + dy);
        const float edge = pmath::exp(d / 2.5f);
        return steel * light + Colour{0.35f, 0.45f, 0.55f} * (0.6f * edge);
      });
}

// Dims everything inside a rectangle (with soft edges) to keep an overlay area calm.
void calmRect(Picture& pic, float x0, float y0, float x1, float y1, float keep) {
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      const float d =
          boxDistance(x + 0.5f, y + 0.5f, (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2, 6);
      // inside is 1 wherever d is -6 or less and falls to 0 at d = 26, so the dimming fades out 26
      // pixels beyond the box. With keep at 0.5 the core is halved.
      const float inside = 1.0f - smoothstep(-6.0f, 26.0f, d);
      pic.at(x, y) = pic.at(x, y) * (1.0f - (1.0f - keep) * inside);
    }
}

Picture backdropGradient(const Colour& top, const Colour& middle, const Colour& bottom, std::uint32_t seed) {
  Picture pic(kBandWidth, kBandHeight);
  const NoiseField grain{.scale = 90, .octaves = 4, .seed = seed, .base = 0.8f, .amount = 0.4f};
  for (int y = 0; y < kBandHeight; ++y) {
    // t reaches exactly 1 on the last row. The middle colour sits at 55 % of the height, and each
    // half of the gradient is rescaled to run 0..1.
    const float t = float(y) / (kBandHeight - 1);
    const Colour base = t < 0.55f ? mix(top, middle, t / 0.55f) : mix(middle, bottom, (t - 0.55f) / 0.45f);
    for (int x = 0; x < kBandWidth; ++x) pic.at(x, y) = base * grain.at(x, y);
  }
  return pic;
}

}  // namespace

Bytes makeTitlePicture() {
  // Mid-dark, so that the glowing wire flight drawn over it stands out.
  Picture pic = backdropGradient({0.04f, 0.05f, 0.08f}, {0.07f, 0.09f, 0.14f}, {0.03f, 0.04f, 0.06f}, 71u);
  const Colour steel{0.19f, 0.23f, 0.30f};
  struct Placed {
    float x, y, r;
    int teeth;
    float phase;
    int spokes;
  };
  const Placed gears[] = {{120, 175, 110, 22, 0.0f, 5}, {258, 79, 70, 14, 0.11f, 4},
                          {242, 277, 60, 12, 0.2f, 0},  {368, 255, 80, 16, 0.05f, 4},
                          {485, 297, 55, 11, 0.3f, 0},  {592, 215, 46, 10, 0.1f, 0},
                          {600, 330, 38, 8, 0.0f, 0}};
  constexpr GearProportions kTitleWheel{
      .minToothDepth = 6.0f, .toothDepth = 0.12f, .bore = 0.15f, .hub = 0.3f, .rim = 0.74f};
  for (const Placed& p : gears)
    paintGear(pic, proportionedGear(p.x, p.y, p.r, p.teeth, p.phase, p.spokes, kTitleWheel), steel);
  // This is the status panel's area, x 400 to 555 and y 40 to 159, held at half brightness.
  calmRect(pic, 400, 40, 555, 159, 0.5f);

  Font font(kBoldFace);
  Plane title(kBandWidth, kBandHeight), subtitle(kBandWidth, kBandHeight);
  const int titleSize = 76, subSize = 34;
  font.drawCentred(title, "marovel:54", 234, titleSize);
  font.drawCentred(subtitle, "cold!gearwheelz", 292, subSize);
  // shadow and glow both start from the per-pixel max of title and subtitle. glow is copied before
  // shadow is blurred, so the wide blur does not stack on top of the narrow one.
  Plane shadow = title;
  for (std::size_t i = 0; i < shadow.data.size(); ++i)
    shadow.data[i] = std::max(shadow.data[i], subtitle.data[i]);
  Plane glow = shadow;
  blur(shadow, 4, 2);
  blur(glow, 7, 3);
  for (int y = 0; y < kBandHeight; ++y)
    for (int x = 0; x < kBandWidth; ++x) {
      // The shadow darkens the backdrop by 1.5 times its value, capped at 85 %: a shadow of 0.5
      // leaves 25 % of the backdrop.
      Colour c = pic.at(x, y) * (1.0f - std::min(0.85f, shadow.at(x, y) * 1.5f));
      c = c + Colour{0.10f, 0.25f, 0.45f} * (glow.at(x, y) * 0.9f);
      // t is 0 at row 175 and 1 at row 235, with row 205 halfway. The title fill therefore goes
      // from near white above row 175 to ice blue by row 235.
      const float t = float(y - 175) / 60.0f;
      const Colour ice = mix(Colour{0.95f, 0.98f, 1.0f}, Colour{0.55f, 0.75f, 0.95f}, clamp01(t));
      c = mix(c, ice, title.at(x, y));
      c = mix(c, Colour{0.55f, 0.78f, 0.98f}, subtitle.at(x, y));
      pic.at(x, y) = c;
    }
  return toBgra(pic);
}

Bytes makePortrait() {
  Picture pic =
      backdropGradient({0.020f, 0.025f, 0.040f}, {0.030f, 0.040f, 0.060f}, {0.015f, 0.020f, 0.030f}, 73u);
  // A cold glow behind the figure and faint gears in the dark.
  for (int y = 0; y < kBandHeight; ++y)
    for (int x = 0; x < kBandWidth; ++x) {
      // Adds a soft blue glow centred at (510, 270). At 170 pixels out r is 1, and exp(-2) leaves
      // about 14 % of the added colour.
      const float r = pmath::hypot(x - 510.0f, y - 270.0f) / 170.0f;
      pic.at(x, y) = pic.at(x, y) + Colour{0.05f, 0.09f, 0.15f} * pmath::exp(-r * r * 2.0f);
    }
  for (const auto& [cx, cy, rr] : {std::array<float, 3>{620, 150, 90}, std::array<float, 3>{440, 330, 60}}) {
    Gear g;
    g.cx = cx;
    g.cy = cy;
    g.tipRadius = rr;
    g.rootRadius = rr - 9;
    // The tooth count follows the radius: a radius of 90 gives 15 teeth, and 60 gives 10.
    g.teeth = int(rr / 6);
    g.boreRadius = rr * 0.3f;
    g.spokes = 4;
    g.hubRadius = rr * 0.4f;
    g.rimRadius = rr * 0.78f;
    paint(
        pic, int(cx - rr) - 2, int(cy - rr) - 2, int(cx + rr) + 2, int(cy + rr) + 2,
        [&](float x, float y) { return gearDistance(x, y, g); },
        [&](float x, float y, float) {
          // The colour is the pixel already there lightened by a small fixed step, so these gears
          // show only faintly against the dark.
          return pic.at(int(x), int(y)) + Colour{0.025f, 0.035f, 0.05f};
        });
  }

  const float cx = 510;
  // Shoulders with a gear on each.
  paint(
      pic, 380, 300, 639, 359, [&](float x, float y) { return ellipseDistance(x, y, cx, 394, 122, 72); },
      [&](float x, float y, float) {
        // Coordinates are divided by the ellipse's semi-axes, so litBulge sees -1 to 1 across the
        // shoulders.
        return litBulge({0.16f, 0.20f, 0.26f}, (x - cx) / 122.0f, (y - 394) / 72.0f, 0.8f);
      });
  // A collar plate under the neck.
  paint(
      pic, int(cx) - 40, 318, int(cx) + 40, 345,
      [&](float x, float y) { return ellipseDistance(x, y, cx, 334, 34, 10); },
      [&](float x, float y, float) {
        return litBulge({0.22f, 0.30f, 0.40f}, (x - cx) / 34.0f, (y - 334) / 10.0f, 0.6f);
      });
  for (float gx : {cx - 80, cx + 80}) {
    Gear g;
    g.cx = gx;
    g.cy = 342;
    g.tipRadius = 22;
    g.rootRadius = 18;
    g.teeth = 9;
    g.boreRadius = 5;
    paintGear(pic, g, {0.34f, 0.42f, 0.52f});
  }
  // Neck: two pistons.
  for (float nx : {cx - 9, cx + 9})
    paint(
        pic, int(nx) - 9, 300, int(nx) + 9, 345,
        [&](float x, float y) { return boxDistance(x, y, nx, 322, 6, 18, 2); },
        [&](float x, float, float) {
          // ny is held at 0, so each piston shades as a vertical cylinder and varies only across
          // its width.
          return litBulge({0.30f, 0.35f, 0.42f}, (x - nx) / 7.0f, 0, 0.6f);
        });
  // Head.
  const float hy = 276, hrx = 44, hry = 50;
  paint(
      pic, int(cx - hrx) - 2, int(hy - hry) - 2, int(cx + hrx) + 2, int(hy + hry) + 2,
      [&](float x, float y) { return ellipseDistance(x, y, cx, hy, hrx, hry); },
      [&](float x, float y, float) {
        return litBulge({0.42f, 0.50f, 0.60f}, (x - cx) / hrx, (y - hy) / hry, 1.0f);
      });
  // Rivets along the jaw.
  for (int i = 0; i < 9; ++i) {
    // The nine angles run from 0.12π to 0.88π. Their sines are positive, so with y growing
    // downward the rivets follow the lower half of the head, 7 pixels inside its outline.
    const float a = kPiF * (0.12f + 0.76f * i / 8.0f);
    const float rx = cx + pmath::cos(a) * (hrx - 7), ry = hy + pmath::sin(a) * (hry - 7);
    paint(
        pic, int(rx) - 4, int(ry) - 4, int(rx) + 4, int(ry) + 4,
        [&](float x, float y) { return ellipseDistance(x, y, rx, ry, 2.4f, 2.4f); },
        [&](float x, float y, float) {
          return litBulge({0.6f, 0.68f, 0.78f}, (x - rx) / 2.4f, (y - ry) / 2.4f, 0.3f);
        });
  }
  // Mouth grille.
  for (int i = 0; i < 4; ++i) {
    // Four slots 5 rows apart, from row 296 to row 311. Each is 2.5 narrower in half-width than
    // the one above: 18, 15.5, 13 and 10.5.
    const float gy = 296 + i * 5.0f;
    paint(
        pic, int(cx) - 24, int(gy) - 3, int(cx) + 24, int(gy) + 3,
        [&](float x, float y) { return boxDistance(x, y, cx, gy, 18 - i * 2.5f, 1.2f, 1); },
        [&](float, float, float) {
          return Colour{0.04f, 0.05f, 0.07f};
        });
  }
  // Eyes: a glowing left eye and a monocle gear around the right one.
  for (float ex : {cx - 17, cx + 17}) {
    const float ey = 266;
    // Draws a 45 by 45 glow around each eye. exp(-r² / 60) falls to about 37 % at r ≈ 7.7.
    for (int y = int(ey) - 22; y <= int(ey) + 22; ++y)
      for (int x = int(ex) - 22; x <= int(ex) + 22; ++x) {
        const float r = pmath::hypot(x + 0.5f - ex, y + 0.5f - ey);
        pic.at(x, y) = pic.at(x, y) + Colour{0.10f, 0.35f, 0.55f} * pmath::exp(-r * r / 60.0f);
      }
    paint(
        pic, int(ex) - 8, int(ey) - 8, int(ex) + 8, int(ey) + 8,
        [&](float x, float y) { return ellipseDistance(x, y, ex, ey, 6, 5); },
        [&](float x, float y, float) {
          // r is 0 at the centre and 1 six pixels out, blending the pale core into blue.
          const float r = pmath::hypot(x - ex, y - ey) / 6.0f;
          return mix(Colour{0.85f, 1.0f, 1.0f}, Colour{0.25f, 0.7f, 0.95f}, r);
        });
  }
  {
    Gear monocle;
    monocle.cx = cx + 17;
    monocle.cy = 266;
    monocle.tipRadius = 15;
    monocle.rootRadius = 13;
    monocle.teeth = 12;
    // The monocle is centred on the right eye, with a bore of radius 10.5, wider than the eye's 6
    // by 5 ellipse.
    monocle.boreRadius = 10.5f;
    paintGear(pic, monocle, {0.55f, 0.62f, 0.72f});
  }
  // Top hat: brim, crown, band with a small gear.
  const float brimY = 232;
  paint(
      pic, int(cx) - 80, int(brimY) - 14, int(cx) + 80, int(brimY) + 14,
      [&](float x, float y) { return ellipseDistance(x, y, cx, brimY, 74, 10); },
      [&](float x, float y, float) {
        return litBulge({0.07f, 0.08f, 0.11f}, (x - cx) / 74.0f, (y - brimY) / 10.0f, 1.2f);
      });
  paint(
      pic, int(cx) - 46, 166, int(cx) + 46, int(brimY),
      [&](float x, float y) {
        // The crown's half-width is 40 at row 170 and grows 0.06 per row, reaching about 43.6 at
        // row 230, so the hat flares slightly toward the brim.
        const float taper = 40 + (y - 170) * 0.06f;
        return boxDistance(x, y, cx, 200, taper, 31, 3);
      },
      [&](float x, float, float) {
        // A fixed ny of -0.2 tilts the whole crown slightly toward the light from above.
        return litBulge({0.08f, 0.09f, 0.12f}, (x - cx) / 42.0f, -0.2f, 1.4f);
      });
  paint(
      pic, int(cx) - 46, 212, int(cx) + 46, 228,
      [&](float x, float y) { return boxDistance(x, y, cx, 221, 41.5f, 5.5f, 1); },
      [&](float x, float, float) {
        return litBulge({0.20f, 0.34f, 0.52f}, (x - cx) / 42.0f, 0, 0.8f);
      });
  {
    Gear badge;
    badge.cx = cx;
    badge.cy = 221;
    badge.tipRadius = 9;
    badge.rootRadius = 7;
    badge.teeth = 8;
    badge.boreRadius = 2.5f;
    paintGear(pic, badge, {0.6f, 0.7f, 0.8f});
  }

  // The ring window (x 10 to 380, y 10 to 240 of the band) and the meter (x 10 to 111, y 255 to
  // 322) stay dark, and so does the status panel's area.
  calmRect(pic, 10, 10, 380, 240, 0.5f);
  calmRect(pic, 10, 255, 111, 322, 0.5f);
  // This is the same rectangle makeTitlePicture calms, so both stills keep the panel's area at
  // half brightness.
  calmRect(pic, 400, 40, 555, 159, 0.5f);
  return toBgra(pic);
}

}  // namespace marovel::forge
