// sphere.cpp: the warp scene's sphere tile, a seamless 256 x 256 tile of icy gears in the cells
// of a hexagonal lattice, with frosted cell walls.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/portable_math.hpp"
#include "images.hpp"
#include "kit/gears.hpp"
#include "kit/noise.hpp"
#include "kit/raster.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

namespace {

constexpr int kTile = 256;

// Difference a - b on a circle of `period`, in [-period/2, period/2).
float wrapDelta(float a, float b, float period) {
  float d = a - b;
  d -= period * std::floor(d / period + 0.5f);
  return d;
}

}  // namespace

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
      const float x = std::fmod(i * 32.0f + j * 16.0f, float(kTile)), y = j * 32.0f;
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
        const float dx = wrapDelta(fx, c.x, kTile), dy = wrapDelta(fy, c.y, kTile);
        const float d = dx * dx + dy * dy;
        if (d < best) {
          second = best;
          best = d;
          cell = &c;
          bdx = dx;
          bdy = dy;
        } else if (d < second) {
          second = d;
        }
      }
      const float border = (std::sqrt(second) - std::sqrt(best));  // 0 on a cell wall
      const float frost = fbm(fx, fy, 32, 4, 91u, kTile, kTile);
      Colour c = mix(Colour{0.03f, 0.07f, 0.16f}, Colour{0.10f, 0.22f, 0.40f}, frost);
      Gear g;
      g.tipRadius = cell->kind == 2 ? 10.5f : 12.5f;
      g.rootRadius = g.tipRadius - 2.6f;
      g.teeth = cell->kind == 1 ? 6 : 8;
      g.phase = cell->phase;
      g.boreRadius = 3.2f;
      const float d = gearDistance(bdx, bdy, g);
      const float cover = coverage(d, 1.2f);
      const float light = 0.7f - 0.3f * (bdx + bdy) / 13.0f;
      const Colour steel = mix(Colour{0.45f, 0.62f, 0.80f}, Colour{0.80f, 0.92f, 1.0f}, pmath::exp(d / 1.8f));
      c = mix(c, steel * light, cover);
      // Frosted cell walls.
      c = c + Colour{0.55f, 0.75f, 0.95f} * (pmath::exp(-border * border / 3.0f) * (0.55f + 0.45f * frost));
      pic.at(x, y) = c;
    }
  return tgaFile(pic, 255);
}

}  // namespace marovel::forge
