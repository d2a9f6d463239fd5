// images_night.cpp: the sphere tile of the warp scene, the last scene's night backdrop, clouds and
// greetings strip, and the glows (one large flare and three small sprites).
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
// Side of the sphere tile in pixels; the 8 × 8 cell lattice at a 32-pixel step fills it exactly,
// so the cells close over both edges.
constexpr int kTile = 256;

// Takes the header by value, appends the pixel bytes to it and returns it, so the caller's header
// is never changed.
Bytes withHeader(Bytes header, const Bytes& pixels) {
  header.insert(header.end(), pixels.begin(), pixels.end());
  return header;
}

// Difference a - b on a circle of `period`, in [-period/2, period/2).
float wrapDelta(float a, float b, float period) {
  // Example: a = 250, b = 10, period = 256 gives d = 240, then floor(240 / 256 + 0.5) = 1, so d
  // becomes -16, the shorter way round.
  float d = a - b;
  d -= period * std::floor(d / period + 0.5f);
  return d;
}

}  // namespace

// Built once on first call and returned by reference, so every caller sees the same names in the
// same order, and that order fixes where each name sits on the strip.
const std::vector<const char*>& greetingNames() {
  static const std::vector<const char*> names = {
      "frostbyte",        "cogwerk collective", "polar vector",     "rime & ratchet",  "the sprocket society",
      "glacier assembly", "tungsten ghosts",    "north escapement", "quartz flywheel", "hoarfrost labs",
      "cold iron crew",   "the pinion choir",   "permafrost radio", "brass lantern"};
  return names;
}

// Every pixel finds its nearest cell centre on the torus, draws that cell's gear around it over a
// frost-noise ground, then adds a glow along the walls where the nearest two centres are equally
// far; the result is an opaque true-colour image with a header.
Bytes makeSphereTile() {
  // Cell centres on a skewed hexagonal lattice that closes over 256 x 256: steps (32, 0) and (16, 32).
  struct Cell {
    float x, y;
    int kind;
    float phase;
  };
  std::vector<Cell> cells;
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) {
      // Each row moves 16 pixels further right, and the modulo folds it back into the tile; for
      // example i = 7, j = 3 gives 224 + 48 = 272, which wraps to 16.
      const float x = std::fmod(i * 32.0f + j * 16.0f, float(kTile)), y = j * 32.0f;
      // hash2 lies in [0, 1), so kind is 0, 1 or 2 and the phase lies in [0, 2π); fixed lattice
      // seeds make the tile the same on every run.
      cells.push_back({x, y, int(hash2(i, j, 5u) * 3), hash2(i, j, 9u) * 2 * kPiF});
    }
  Picture pic(kTile, kTile);
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      const float fx = x + 0.5f, fy = y + 0.5f;
      // Nearest and second-nearest cell centre on the torus.
      float best = 1e9f, second = 1e9f;
      const Cell* cell = nullptr;
      float bdx = 0, bdy = 0;
      for (const Cell& c : cells) {
        // Wrapped deltas measure distance across the tile edges, so cells near one edge also claim
        // pixels on the opposite edge and the tile repeats without a seam.
        const float dx = wrapDelta(fx, c.x, kTile), dy = wrapDelta(fy, c.y, kTile);
        const float d = dx * dx + dy * dy;
        // A new nearest centre pushes the old one down to second place; without that step, second
        // could stay too large and the walls would be lost.
        if (d < best) {
          second = best;
          best = d;
          // The 64 centres all lie closer than the 1e9 start value, so cell is always set once the
          // loop ends.
          cell = &c;
          bdx = dx;
          bdy = dy;
        } else if (d < second) {
          second = d;
        }
      }
      // Near the middle of a cell this difference is large, and it drops to 0 where the two
      // nearest centres are equally far.
      const float border = (std::sqrt(second) - std::sqrt(best));  // 0 on a cell wall
      // With a wrap of kTile and a 32-pixel first cell, the frost noise tiles with the lattice.
      const float frost = fbm(fx, fy, 32, 4, 91u, kTile, kTile);
      Colour c = mix(Colour{0.03f, 0.07f, 0.16f}, Colour{0.10f, 0.22f, 0.40f}, frost);
      Gear g;
      // Kind 2 gets the smaller 10.5 tip, and kind 1 gets six teeth instead of eight; the tooth
      // depth stays at 2.6 in every case.
      g.tipRadius = cell->kind == 2 ? 10.5f : 12.5f;
      g.rootRadius = g.tipRadius - 2.6f;
      g.teeth = cell->kind == 1 ? 6 : 8;
      g.phase = cell->phase;
      g.boreRadius = 3.2f;
      // The gear's centre is left at its default of (0, 0), so passing the offset from the cell
      // centre puts the gear at the middle of its cell.
      const float d = gearDistance(bdx, bdy, g);
      // With a softness of 1.2, a distance of 0 gives coverage 0.5, and the gear is fully solid
      // from 0.6 pixels inside its outline.
      const float cover = coverage(d, 1.2f);
      // Offsets up and to the left make this brighter: at bdx = bdy = -6.5 it reaches 1.0, and at
      // +6.5 each it falls to 0.4.
      const float light = 0.7f - 0.3f * (bdx + bdy) / 13.0f;
      // Inside the gear d is negative, so this is the bright colour at the outline and fades
      // toward the darker steel deeper in.
      const Colour steel = mix(Colour{0.45f, 0.62f, 0.80f}, Colour{0.80f, 0.92f, 1.0f}, pmath::exp(d / 1.8f));
      c = mix(c, steel * light, cover);
      // Frosted cell walls.
      c = c + Colour{0.55f, 0.75f, 0.95f} * (pmath::exp(-border * border / 3.0f) * (0.55f + 0.45f * frost));
      pic.at(x, y) = c;
    }
  // Alpha is set to 255, so the tile is opaque.
  return withHeader(tgaHeader(kTile, kTile, false), toBgra(pic, 255));
}

// Layers are laid down in a fixed order: a sky gradient with an aurora, stars, a faint sky ring,
// and then a black skyline. One generator with a fixed seed places the stars, the skyline gears
// and the towers in that order, so changing how many draws one layer makes moves every later
// layer.
Bytes makeNightBackdrop() {
  Picture pic(kBandWidth, kBandHeight);
  for (int y = 0; y < kBandHeight; ++y)
    for (int x = 0; x < kBandWidth; ++x) {
      // t runs from 0 on the top row to 1 on the bottom row, and the smoothstep reaches the
      // lighter colour 62% of the way down.
      const float t = float(y) / (kBandHeight - 1);
      Colour c = mix(Colour{0.015f, 0.025f, 0.06f}, Colour{0.05f, 0.09f, 0.16f}, smoothstep(0.0f, 0.62f, t));
      // A faint aurora ribbon along the top, clear of the flare swarm around (210, 150).
      const float ribbon = 40 + 18 * pmath::sin(x * 0.012f) + 10 * pmath::sin(x * 0.031f + 1.3f);
      // This is a Gaussian band 14 pixels wide about a wavy centre line that lies between rows 12
      // and 68; one band-width away from it the band falls to exp(-1) ≈ 0.37.
      const float a = pmath::exp(-pmath::pow((y - ribbon) / 14.0f, 2.0f)) *
                      (0.5f + 0.5f * fbm(float(x), float(y), 40, 3, 101u));
      c = c + Colour{0.05f, 0.20f, 0.22f} * (a * 0.55f);
      pic.at(x, y) = c;
    }
  // Stars.
  Rng rng(0x6E696768u);
  // There are 260 stars, with centres drawn anywhere across the width but only in the top 240
  // rows.
  for (int i = 0; i < 260; ++i) {
    const float sx = rng.range(0, kBandWidth), sy = rng.range(0, 240);
    // Two draws, named so that their order is the program's (a product's operands have none).
    const float level = rng.range(0.15f, 0.75f);
    const float b = level * rng.uniform();
    // The 5 × 5 block around the centre holds the whole glow, since exp(-1.6 r²) is already near
    // 0.0017 at r = 2; pixels outside the band are skipped, and stars add together where they
    // overlap.
    for (int y = int(sy) - 2; y <= int(sy) + 2; ++y)
      for (int x = int(sx) - 2; x <= int(sx) + 2; ++x) {
        if (x < 0 || y < 0 || x >= kBandWidth || y >= kBandHeight) continue;
        const float r2 = (x + 0.5f - sx) * (x + 0.5f - sx) + (y + 0.5f - sy) * (y + 0.5f - sy);
        pic.at(x, y) = pic.at(x, y) + Colour{0.75f, 0.85f, 1.0f} * (b * pmath::exp(-r2 * 1.6f));
      }
  }
  // A huge, barely visible gear ring in the sky on the right.
  Gear sky;
  sky.cx = 610;
  sky.cy = 60;
  sky.tipRadius = 200;
  sky.rootRadius = 184;
  sky.teeth = 36;
  // A bore of 170 inside a root of 184 leaves a ring only 14 to 30 pixels thick.
  sky.boreRadius = 170;
  paint(
      pic, 400, 0, 639, 262, [&](float x, float y) { return gearDistance(x, y, sky); },
      [&](float x, float y, float) {
        // The colour callback returns the pixel's current colour raised by a small constant, so
        // the ring shows only as a faint brightening of whatever lies beneath it.
        return pic.at(int(x), int(y)) + Colour{0.03f, 0.05f, 0.08f};
      });
  // A skyline of dark machinery: towers and half-sunk gears, rim-lit from the sky.
  Plane skyline(kBandWidth, kBandHeight);
  // Nine gears sit about 75 pixels apart starting from x = 30, each moved by up to ±20; centres
  // lie in rows 270 to 320 and tips range from 28 to 62. For example, a tip of 40 gives 40 / 5 = 8
  // teeth.
  for (int i = 0; i < 9; ++i) {
    Gear g;
    g.cx = 30.0f + i * 75.0f + rng.range(-20, 20);
    g.cy = rng.range(270, 320);
    g.tipRadius = rng.range(28, 62);
    g.rootRadius = g.tipRadius - 7;
    g.teeth = int(g.tipRadius / 5);
    g.phase = rng.range(0, 1);
    // Rows and columns are clipped to the band, and the max joins overlapping gears into one
    // silhouette instead of adding them together.
    for (int y = std::max(0, int(g.cy - g.tipRadius) - 2); y < kBandHeight; ++y)
      for (int x = std::max(0, int(g.cx - g.tipRadius) - 2);
           x <= std::min(kBandWidth - 1, int(g.cx + g.tipRadius) + 2); ++x)
        skyline.at(x, y) = std::max(skyline.at(x, y), coverage(gearDistance(x + 0.5f, y + 0.5f, g)));
  }
  for (int i = 0; i < 14; ++i) {
    // Each tower is solid from its top row all the way down, with a half-width of 6 to 22 pixels;
    // columns outside the band are skipped.
    const float tx = rng.range(0, kBandWidth), tw = rng.range(6, 22), top = rng.range(225, 290);
    for (int y = int(top); y < kBandHeight; ++y)
      for (int x = int(tx - tw); x <= int(tx + tw); ++x)
        if (x >= 0 && x < kBandWidth) skyline.at(x, y) = 1;
  }
  // From row 300 down the band is solid ground, which hides the lower halves of the gears.
  for (int y = 300; y < kBandHeight; ++y)
    for (int x = 0; x < kBandWidth; ++x) skyline.at(x, y) = 1;
  // The loop starts at row 1 because it reads the row above. The rim is the rise in coverage from
  // the row above, so only the top edges of shapes catch the light: empty above and solid here
  // gives a rim of 1.
  for (int y = 1; y < kBandHeight; ++y)
    for (int x = 0; x < kBandWidth; ++x) {
      const float s = skyline.at(x, y);
      const float rim = std::max(0.0f, s - skyline.at(x, y - 1));
      Colour c = mix(pic.at(x, y), Colour{0.008f, 0.012f, 0.02f}, s);
      pic.at(x, y) = c + Colour{0.12f, 0.22f, 0.32f} * rim;
    }
  return withHeader(tgaHeader(kBandWidth, kBandHeight, false), toBgra(pic));
}

Bytes makeClouds() {
  Picture pic(kBandWidth, kBandHeight);
  for (int y = 0; y < kBandHeight; ++y)
    for (int x = 0; x < kBandWidth; ++x) {
      const float n = fbm(float(x), float(y) * 1.6f, 170, 6, 111u);
      const float wisp = ridged(float(x) + 300, float(y) * 2.0f, 120, 4, 113u);
      // Example: n = 0.5 and wisp = 0.4 give (0.2 × 1.8) + 0.1 = 0.46, before the value is clamped
      // to 0..1.
      const float v = clamp01((n - 0.3f) * 1.8f + 0.25f * wisp);
      Colour c = mix(Colour{0.12f, 0.22f, 0.45f}, Colour{0.55f, 0.72f, 0.92f}, v);
      // Only values above 0.65 blend toward white, which lights the thickest cloud.
      c = mix(c, Colour{0.95f, 0.98f, 1.0f}, smoothstep(0.65f, 1.0f, v));
      pic.at(x, y) = c;
    }
  return withHeader(tgaHeader(kBandWidth, kBandHeight, false), toBgra(pic, 255));
}

// The result is a grey strip 32 rows high. The names are drawn in list order, each followed by an
// equal gap with a small gear at its middle, so the strip repeats seamlessly across its width.
Bytes makeGreetings() {
  constexpr int kRows = 32;
  Plane strip(kStripWidth, kRows);
  Font font("DejaVuSans-Bold.ttf");
  const auto& names = greetingNames();
  int size = 23;
  float total = 0;
  // The names and a separator each must fit the strip once round, with some air.
  for (;; --size) {
    total = 0;
    for (const char* name : names) total += font.measure(name, size);
    if (total < kStripWidth * 0.72f || size <= 12) break;
  }
  // Whatever width the names leave over is shared equally, one gap after each name.
  const float gap = (kStripWidth - total) / names.size();
  // The strip starts half a gap in, so the last gap ends at the width plus half a gap. That makes
  // the space across the seam equal to every other space.
  float x = gap / 2;
  for (const char* name : names) {
    font.draw(strip, name, x, 24, size, 1.0f, true);
    x += font.measure(name, size);
    // A small gear between names.
    Gear g;
    // The gear sits at the middle of the gap that follows the name, and row 16 is the middle of
    // the 32 rows.
    g.cx = x + gap / 2;
    g.cy = 16;
    g.tipRadius = 7;
    g.rootRadius = 5.3f;
    g.teeth = 8;
    g.boreRadius = 2;
    for (int yy = 6; yy < 27; ++yy)
      for (int xx = int(g.cx) - 9; xx <= int(g.cx) + 9; ++xx) {
        // Columns wrap around the width, so the last gear, which can sit past the right edge, is
        // drawn at the left.
        const int px = ((xx % kStripWidth) + kStripWidth) % kStripWidth;
        // At 0.8 the gears are dimmer than full coverage, and the max keeps any text already in
        // those pixels.
        strip.at(px, yy) = std::max(strip.at(px, yy), 0.8f * coverage(gearDistance(xx + 0.5f, yy + 0.5f, g)));
      }
    x += gap;
  }
  return withHeader(tgaHeader(kStripWidth, kRows, true), toBytes(strip));
}

// The flare is a Gaussian core, an exponential halo and a cross of spikes along the two axes, all
// faded to black between radii 50 and 63. The colour turns white where core × 1.2 reaches 1, which
// is within about r = 4 of the centre.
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
  return withHeader(tgaHeader(kSide, kSide, false), toBgra(pic));
}

Bytes makeFlare(int tint) {
  constexpr int kSide = 64;
  const Colour tints[3] = {{0.45f, 0.72f, 1.0f}, {0.80f, 0.95f, 1.0f}, {0.62f, 0.58f, 1.0f}};
  // Out-of-range tints are clamped to the nearest end, so -1 uses tint 0 and 5 uses tint 2.
  const Colour t = tints[std::clamp(tint, 0, 2)];
  Picture pic(kSide, kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const float dx = x + 0.5f - kSide / 2.0f, dy = y + 0.5f - kSide / 2.0f;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float v =
          (pmath::exp(-r * r / 40.0f) + 0.35f * pmath::exp(-r / 8.0f)) * (1.0f - smoothstep(24, 31, r));
      // Near the centre v is about 1.35, so it is capped at 1.
      pic.at(x, y) = mix(t, Colour{1, 1, 1}, clamp01(pmath::exp(-r * r / 20.0f))) * std::min(1.0f, v);
    }
  // Unlike the other images here, this returns only the raw BGRA pixels, with alpha 0 and no
  // header.
  return toBgra(pic, 0);
}

}  // namespace marovel::forge
