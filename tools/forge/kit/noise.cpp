// noise.cpp: the seeded generator, the hashed lattice noise and the noise fields.
#include "noise.hpp"

#include <cmath>

#include "core/portable_math.hpp"
#include "raster.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

std::uint64_t Rng::next() {
  // Each call moves the state on by a fixed step and mixes the result, so a given seed always
  // yields the same sequence.
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The top 24 bits divided by 2^24 give a value in [0, 1) that never reaches 1.
float Rng::uniform() { return float(next() >> 40) * (1.0f / 16777216.0f); }

// A non-positive n yields 0 and uses no draw.
int Rng::below(int n) { return n <= 0 ? 0 : int(next() % std::uint64_t(n)); }

float hash2(int x, int y, std::uint32_t seed) {
  std::uint32_t h = std::uint32_t(x) * 0x8DA6B343u ^ std::uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  // The top 24 bits are scaled the same way as uniform, into [0, 1).
  return float(h >> 8) * (1.0f / 16777216.0f);
}

float valueNoise(float x, float y, std::uint32_t seed, int periodX, int periodY) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = int(fx), iy = int(fy);
  float tx = x - fx, ty = y - fy;
  // Weighting the corners with 3t² - 2t³ removes the creases at cell edges.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  // With a period, lattice index periodX equals index 0, so the noise repeats; with a period of 0,
  // wrapIndex leaves the index unchanged.
  const int x0 = wrapIndex(ix, periodX), x1 = wrapIndex(ix + 1, periodX);
  const int y0 = wrapIndex(iy, periodY), y1 = wrapIndex(iy + 1, periodY);
  const float a = hash2(x0, y0, seed), b = hash2(x1, y0, seed);
  const float c = hash2(x0, y1, seed), d = hash2(x1, y1, seed);
  return mix(mix(a, b, tx), mix(c, d, tx), ty);
}

namespace {

// One octave's lattice: its cell size and, with a wrap, its period in cells. With a wrap the cell
// is snapped so that a whole number of cells fits the period.
struct OctaveCell {
  int periodX, periodY;  // 0: no wrap on that axis
  float width, height;
};

OctaveCell octaveCell(float cell, int wrapWidth, int wrapHeight) {
  // Example: a wrap of 256 with a 170-pixel cell rounds to 2 cells of 128. A cell wider than twice
  // the wrap still gets 1 cell.
  const int px = wrapWidth > 0 ? std::max(1, int(pmath::lround(wrapWidth / cell))) : 0;
  const int py = wrapHeight > 0 ? std::max(1, int(pmath::lround(wrapHeight / cell))) : 0;
  return {px, py, px > 0 ? float(wrapWidth) / px : cell, py > 0 ? float(wrapHeight) / py : cell};
}

}  // namespace

float fbm(float x, float y, float scale, int octaves, std::uint32_t seed, int wrapWidth, int wrapHeight,
          float gain) {
  // Each octave halves the cell, multiplies the amplitude by gain and uses its own seed. Dividing
  // by the summed amplitudes keeps the result a weighted mean of value noise, so it stays in [0,
  // 1).
  float sum = 0, amplitude = 0.5f, total = 0;
  float cell = scale;
  for (int o = 0; o < octaves; ++o) {
    const OctaveCell c = octaveCell(cell, wrapWidth, wrapHeight);
    sum += amplitude * valueNoise(x / c.width, y / c.height, seed + 7919u * o, c.periodX, c.periodY);
    total += amplitude;
    amplitude *= gain;
    cell *= 0.5f;
  }
  return sum / total;
}

float ridged(float x, float y, float scale, int octaves, std::uint32_t seed, int wrapWidth, int wrapHeight) {
  float sum = 0, amplitude = 0.5f, total = 0;
  float cell = scale;
  for (int o = 0; o < octaves; ++o) {
    const OctaveCell c = octaveCell(cell, wrapWidth, wrapHeight);
    // This term is 1 where the noise equals 0.5 and 0 at either end; squaring it narrows the
    // crests.
    float n = 1.0f - std::fabs(valueNoise(x / c.width, y / c.height, seed + 104729u * o, c.periodX, c.periodY) * 2 - 1);
    sum += amplitude * n * n;
    total += amplitude;
    amplitude *= 0.5f;
    cell *= 0.5f;
  }
  return sum / total;
}

float NoiseField::at(int x, int y) const {
  // The stretch is applied before fbm, so wrapWidth counts in stretched units. No wrap height is
  // passed, so the field never wraps vertically.
  return base + amount * fbm(float(x) * stretchX, float(y) * stretchY, scale, octaves, seed, wrapWidth);
}

Plane noisePlane(int width, int height, const NoiseField& field) {
  Plane plane(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) plane.at(x, y) = field.at(x, y);
  return plane;
}

}  // namespace marovel::forge
