// night_sky.cpp: the last scene's pictures: the night backdrop with its aurora, stars, sky gear and
// skyline of machinery, the clouds seen through the letters, and the greetings strip.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/portable_math.hpp"
#include "images.hpp"
#include "kit/gears.hpp"
#include "kit/noise.hpp"
#include "kit/raster.hpp"
#include "kit/text.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

const std::vector<const char*>& greetingNames() {
  static const std::vector<const char*> names = {
      "frostbyte",        "cogwerk collective", "polar vector",     "rime & ratchet",  "the sprocket society",
      "glacier assembly", "tungsten ghosts",    "north escapement", "quartz flywheel", "hoarfrost labs",
      "cold iron crew",   "the pinion choir",   "permafrost radio", "brass lantern"};
  return names;
}

Bytes makeNightBackdrop() {
  Picture pic(kBandWidth, kBandHeight);
  const NoiseField aurora{.scale = 40, .octaves = 3, .seed = 101u, .base = 0.5f, .amount = 0.5f};
  for (int y = 0; y < kBandHeight; ++y)
    for (int x = 0; x < kBandWidth; ++x) {
      const float t = float(y) / (kBandHeight - 1);
      Colour c = mix(Colour{0.015f, 0.025f, 0.06f}, Colour{0.05f, 0.09f, 0.16f}, smoothstep(0.0f, 0.62f, t));
      // A faint aurora ribbon along the top, clear of the flare swarm around (210, 150).
      const float ribbon = 40 + 18 * pmath::sin(x * 0.012f) + 10 * pmath::sin(x * 0.031f + 1.3f);
      const float a = pmath::exp(-pmath::pow((y - ribbon) / 14.0f, 2.0f)) * aurora.at(x, y);
      c = c + Colour{0.05f, 0.20f, 0.22f} * (a * 0.55f);
      pic.at(x, y) = c;
    }
  // Stars.
  Rng rng(0x6E696768u);
  for (int i = 0; i < 260; ++i) {
    const float sx = rng.range(0, kBandWidth), sy = rng.range(0, 240);
    // Two draws, named so that their order is the program's (a product's operands have none).
    const float level = rng.range(0.15f, 0.75f);
    const float b = level * rng.uniform();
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
  sky.boreRadius = 170;
  paint(
      pic, 400, 0, 639, 262, [&](float x, float y) { return gearDistance(x, y, sky); },
      [&](float x, float y, float) {
        return pic.at(int(x), int(y)) + Colour{0.03f, 0.05f, 0.08f};
      });
  // A skyline of dark machinery: towers and half-sunk gears, rim-lit from the sky.
  Plane skyline(kBandWidth, kBandHeight);
  for (int i = 0; i < 9; ++i) {
    Gear g;
    g.cx = 30.0f + i * 75.0f + rng.range(-20, 20);
    g.cy = rng.range(270, 320);
    g.tipRadius = rng.range(28, 62);
    g.rootRadius = g.tipRadius - 7;
    g.teeth = int(g.tipRadius / 5);
    g.phase = rng.range(0, 1);
    stampGearMax(skyline, g, int(g.cx - g.tipRadius) - 2, int(g.cy - g.tipRadius) - 2,
                 int(g.cx + g.tipRadius) + 2, kBandHeight - 1, 1.0f, false);
  }
  for (int i = 0; i < 14; ++i) {
    const float tx = rng.range(0, kBandWidth), tw = rng.range(6, 22), top = rng.range(225, 290);
    for (int y = int(top); y < kBandHeight; ++y)
      for (int x = int(tx - tw); x <= int(tx + tw); ++x)
        if (x >= 0 && x < kBandWidth) skyline.at(x, y) = 1;
  }
  for (int y = 300; y < kBandHeight; ++y)
    for (int x = 0; x < kBandWidth; ++x) skyline.at(x, y) = 1;
  for (int y = 1; y < kBandHeight; ++y)
    for (int x = 0; x < kBandWidth; ++x) {
      const float s = skyline.at(x, y);
      const float rim = std::max(0.0f, s - skyline.at(x, y - 1));
      Colour c = mix(pic.at(x, y), Colour{0.008f, 0.012f, 0.02f}, s);
      pic.at(x, y) = c + Colour{0.12f, 0.22f, 0.32f} * rim;
    }
  return tgaFile(pic);
}

Bytes makeClouds() {
  Picture pic(kBandWidth, kBandHeight);
  for (int y = 0; y < kBandHeight; ++y)
    for (int x = 0; x < kBandWidth; ++x) {
      const float n = fbm(float(x), float(y) * 1.6f, 170, 6, 111u);
      const float wisp = ridged(float(x) + 300, float(y) * 2.0f, 120, 4, 113u);
      const float v = clamp01((n - 0.3f) * 1.8f + 0.25f * wisp);
      Colour c = mix(Colour{0.12f, 0.22f, 0.45f}, Colour{0.55f, 0.72f, 0.92f}, v);
      c = mix(c, Colour{0.95f, 0.98f, 1.0f}, smoothstep(0.65f, 1.0f, v));
      pic.at(x, y) = c;
    }
  return tgaFile(pic, 255);
}

Bytes makeGreetings() {
  constexpr int kRows = 32;
  Plane strip(kStripWidth, kRows);
  Font font(kBoldFace);
  const auto& names = greetingNames();
  int size = 23;
  float total = 0;
  // The names and a separator each must fit the strip once round, with some air.
  for (;; --size) {
    total = 0;
    for (const char* name : names) total += font.measure(name, size);
    if (total < kStripWidth * 0.72f || size <= 12) break;
  }
  const float gap = (kStripWidth - total) / names.size();
  float x = gap / 2;
  for (const char* name : names) {
    font.draw(strip, name, x, 24, size, 1.0f, true);
    x += font.measure(name, size);
    // A small gear between names.
    Gear g;
    g.cx = x + gap / 2;
    g.cy = 16;
    g.tipRadius = 7;
    g.rootRadius = 5.3f;
    g.teeth = 8;
    g.boreRadius = 2;
    stampGearMax(strip, g, int(g.cx) - 9, 6, int(g.cx) + 9, 26, 0.8f, true);
    x += gap;
  }
  return tgaFile(strip);
}

}  // namespace marovel::forge
