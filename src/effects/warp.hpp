// warp.hpp: scene E's background, a 256x256 texture seen through the two precomputed warp maps,
// turned by an angle and scrolled along its columns. For band pixel i with U = warpU[i] and
// V = warpV[i]: a = nearest(U sin θ + V cos θ), b = nearest(V sin θ - U cos θ) in Extended
// (ties to even), and the pixel becomes texel (row b mod 256, column (a + off) mod 256).
// The plain form computes in extended precision. The fast forms work in float (eight pixels at a
// time with AVX2, four with SSE2 or WebAssembly's vectors) under a proven error bound, or in
// double, and redo only the values that lie too near a rounding boundary to decide (the float
// forms first in double under its own bound, then in extended precision), which gives the same
// bytes.
#pragma once

#include <cstdint>

namespace marovel::effects {

inline constexpr int kWarpTextureSide = 256;

// Fills the 230,400 band pixels (rows of 640) from texels (256 x 256 pixels) through warpU and
// warpV (one float per band pixel) at angle theta (radians) and column scroll off.
void drawWarp(std::uint32_t* band, const std::uint32_t* texels, const float* warpU, const float* warpV,
              float theta, std::uint32_t off);

// The largest |U| + |V| (each sum rounded to float) of each of the 360 band rows of the maps, into
// rowSizes: the four-wide float form sizes one rounding margin a row by it. A NaN sum is passed
// over (its pixels fail the rounding test and are redone anyway).
void measureWarpRows(const float* warpU, const float* warpV, float* rowSizes);

// drawWarp with the maps' row sizes measured beforehand (measureWarpRows over these same maps),
// rather than on every call; a null rowSizes has them measured here.
void drawWarp(std::uint32_t* band, const std::uint32_t* texels, const float* warpU, const float* warpV,
              float theta, std::uint32_t off, const float* rowSizes);

// The float form of drawWarp four pixels at a time (SSE2, or WebAssembly's 128-bit vectors), with
// the same redo of the values it cannot decide; where neither exists, the double form. The first
// (or a null rowSizes) measures the rows itself.
void drawWarpSse2(std::uint32_t* band, const std::uint32_t* texels, const float* warpU, const float* warpV,
                  float theta, std::uint32_t off);
void drawWarpSse2(std::uint32_t* band, const std::uint32_t* texels, const float* warpU, const float* warpV,
                  float theta, std::uint32_t off, const float* rowSizes);

// The double form of drawWarp that runs where AVX2 is missing (two pixels at a time with SSE2, or
// one at a time), with the same Extended redo near boundaries.
void drawWarpDouble(std::uint32_t* band, const std::uint32_t* texels, const float* warpU, const float* warpV,
                    float theta, std::uint32_t off);

// The plain form of drawWarp, one Extended evaluation per pixel; the fast form is tested
// against it.
void drawWarpReference(std::uint32_t* band, const std::uint32_t* texels, const float* warpU,
                       const float* warpV, float theta, std::uint32_t off);

}  // namespace marovel::effects
