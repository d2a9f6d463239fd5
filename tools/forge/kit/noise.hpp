// noise.hpp: the image generators' randomness: a small seeded generator for placing things,
// hashed lattice noise (value noise, fractal and ridged sums) that can wrap with a period, and
// noise fields: a fractal sum scaled and offset, sampled at every pixel of a plane.
// Everything here is a pure function of its arguments: no clock, no global state.
#pragma once

#include <cstdint>

#include "raster.hpp"

namespace marovel::forge {

// splitmix64: a small seeded generator for placing things.
struct Rng {
  std::uint64_t state;
  explicit Rng(std::uint64_t seed) : state(seed) {}
  std::uint64_t next();
  // Uniform in [0, 1).
  float uniform();
  // Uniform in [lo, hi).
  float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
  // Integer in [0, n).
  int below(int n);
};

// Hash of a lattice point and a seed to [0, 1).
float hash2(int x, int y, std::uint32_t seed);

// Smooth value noise at (x, y); the lattice wraps with periodX / periodY cells when they are > 0.
float valueNoise(float x, float y, std::uint32_t seed, int periodX = 0, int periodY = 0);

// Fractal sum of octaves of value noise, about 0..1. The cell size of the first octave is `scale`
// pixels; with wrapWidth / wrapHeight > 0 the result tiles with that period in pixels (the scale
// must divide it).
float fbm(float x, float y, float scale, int octaves, std::uint32_t seed, int wrapWidth = 0,
          int wrapHeight = 0, float gain = 0.5f);

// Ridged variant of fbm (sharp crests where the noise crosses its middle), about 0..1.
float ridged(float x, float y, float scale, int octaves, std::uint32_t seed, int wrapWidth = 0,
             int wrapHeight = 0);

// A noise field: base + amount * fbm of the pixel's corner (x, y), the coordinates stretched by
// stretchX / stretchY first, with fbm's scale, octaves, seed and wrap. Write it with designated
// initialisers: {.scale = 90, .octaves = 4, .seed = 71u, .base = 0.8f, .amount = 0.4f}.
struct NoiseField {
  float scale = 1;
  int octaves = 1;
  std::uint32_t seed = 0;
  int wrapWidth = 0;
  float stretchX = 1, stretchY = 1;
  float base = 0, amount = 1;

  // The field's value at pixel (x, y).
  float at(int x, int y) const;
};

// A width x height plane holding the field's value at every pixel.
Plane noisePlane(int width, int height, const NoiseField& field);

}  // namespace marovel::forge
