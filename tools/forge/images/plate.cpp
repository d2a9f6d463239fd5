// plate.cpp: the byte images of the bump-lit plate: the heights of a riveted plate with an
// embossed gear and the name, and the texture of slanted light bands its relief is lit by.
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

Bytes makePlateHeights() {
  Plane height = noisePlane(kBandWidth, kBandHeight,
                            {.scale = 24,
                             .octaves = 3,
                             .seed = 51u,
                             .stretchX = 0.1f,
                             .stretchY = 2.0f,
                             .base = 0.30f,
                             .amount = 0.03f});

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
  Font font(kBoldFace);
  font.draw(raised, "MAROVEL", 332, 332, 54, 1.0f);
  // Short, steep bevels: the bump pass shifts its texture by the height difference across two
  // pixels, so the outlines of the relief light up.
  blur(raised, 1, 2);

  // The channel follows the overlay's trail, which runs down from the top edge at x 480, left
  // along y 37, down x 397, right along y 162, up x 558 and out along y 62 to the right edge
  // (band coordinates of the trail's pixel centres).
  Plane channel(kBandWidth, kBandHeight);
  const float trail[][2] = {{480.5f, -4},     {480.5f, 37.5f}, {397.5f, 37.5f}, {397.5f, 162.5f},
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
