// glow.cpp: glow dots, the shared glow-line walker and the additive line.
#include "engine3d/glow.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine3d/line_steps.hpp"

namespace marovel::engine3d {

namespace {

constexpr fixed16_t kGlowXMax = 638 * kFixOne;        // a dot lights x>>16 and x>>16 + 1
constexpr fixed16_t kRejectYMin = core::kBandTop * kFixOne;  // 60.0
constexpr fixed16_t kRejectYMax = 418 * kFixOne;
// NOTE: the per-dot bound is two pixels below the trivial reject's 418.0, so dots whose top row
// is 419 or 420 still draw and rows 420 and 421 can receive glow from dots at the band's edge.
constexpr fixed16_t kDotYMax = 420 * kFixOne;
constexpr fixed16_t kHalfPixel = 0x8000;

// 32-bit two's-complement arithmetic: positions far off screen wrap as the fixed-point maths
// always has, without undefined behaviour.
inline std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// The four pixel values of a dot: top-left, top-right, bottom-left, bottom-right.
struct DotValues {
  std::uint8_t v00, v10, v01, v11;
};

inline DotValues dotValues(const std::uint8_t* t, fixed16_t x, fixed16_t y, glow8_t intensity) {
  const std::uint32_t fx = (static_cast<std::uint32_t>(x) >> 8) & 255;
  const std::uint32_t fy = (static_cast<std::uint32_t>(y) >> 8) & 255;
  const std::uint32_t row = ((static_cast<std::uint32_t>(intensity) >> 8) & 255) << 8;
  const std::uint32_t top = (255 - fy) << 8;
  const std::uint32_t bottom = fy << 8;
  return {t[row + t[top + 255 - fx]], t[row + t[top + fx]], t[row + t[bottom + 255 - fx]],
          t[row + t[bottom + fx]]};
}

// The plain form: each colour byte compared and raised on its own.
inline void maxColourPlain(std::uint8_t* p, std::uint8_t v) {
  if (p[0] < v) p[0] = v;
  if (p[1] < v) p[1] = v;
  if (p[2] < v) p[2] = v;
}

// The pixel as one word, raised byte by byte to (v, v, v, 0) at once: the spare byte keeps its
// value, and there is no branch on what the frame holds. Whole-pixel loads and stores, so the
// next dot's read of a pixel this one wrote is forwarded from the store.
inline void maxColour(std::uint8_t* p, std::uint8_t v) {
#if defined(__SSE2__)
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  const __m128i raised = _mm_max_epu8(_mm_cvtsi32_si128(static_cast<int>(word)),
                                      _mm_cvtsi32_si128(static_cast<int>(v * 0x010101u)));
  word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(raised));
  std::memcpy(p, &word, sizeof word);
#else
  p[0] = std::max(p[0], v);
  p[1] = std::max(p[1], v);
  p[2] = std::max(p[2], v);
#endif
}

inline void maxSpare(std::uint8_t* p, std::uint8_t v) { p[3] = std::max(p[3], v); }

inline std::uint8_t* dotAddress(core::FrameBuffer& frame, fixed16_t x, fixed16_t y) {
  const std::size_t cx = static_cast<std::size_t>(x >> kFixShift);
  const std::size_t cy = static_cast<std::size_t>(y >> kFixShift);
  return frame.bytes() + cy * core::kRowBytes + cx * 4;
}

template <bool Plain = false>
inline void glowDot(core::FrameBuffer& frame, const std::uint8_t* t, fixed16_t x, fixed16_t y,
                    glow8_t intensity) {
  const DotValues v = dotValues(t, x, y, intensity);
  std::uint8_t* p = dotAddress(frame, x, y);
  if constexpr (Plain) {
    maxColourPlain(p, v.v00);
    maxColourPlain(p + 4, v.v10);
    maxColourPlain(p + core::kRowBytes, v.v01);
    maxColourPlain(p + core::kRowBytes + 4, v.v11);
  } else {
    maxColour(p, v.v00);
    maxColour(p + 4, v.v10);
    maxColour(p + core::kRowBytes, v.v01);
    maxColour(p + core::kRowBytes + 4, v.v11);
  }
}

inline void alphaGlowDot(core::FrameBuffer& frame, const std::uint8_t* t, fixed16_t x, fixed16_t y,
                         glow8_t intensity) {
  const DotValues v = dotValues(t, x, y, intensity);
  std::uint8_t* p = dotAddress(frame, x, y);
  maxSpare(p, v.v00);
  maxSpare(p + 4, v.v10);
  maxSpare(p + core::kRowBytes, v.v01);
  maxSpare(p + core::kRowBytes + 4, v.v11);
}

inline bool trivialReject(fixed16_t x0, fixed16_t y0, fixed16_t x1, fixed16_t y1) {
  return (x0 < 0 && x1 < 0) || (x0 > kGlowXMax && x1 > kGlowXMax) ||
         (y0 < kRejectYMin && y1 < kRejectYMin) || (y0 > kRejectYMax && y1 > kRejectYMax);
}

// The walker shared by the three glow lines: n + 1 dots from (x0, y0) in truncated steps, each
// drawn by dot(x, y, i, z) when 0 <= x <= 638.0 and 60.0 <= y <= 420.0. The plain form measures
// and divides in long double and 64 bits.
template <bool Plain = false, typename Dot>
inline void walkGlowLine(fixed16_t x0, fixed16_t y0, std::int32_t z0, glow8_t i0, fixed16_t x1,
                         fixed16_t y1, std::int32_t z1, glow8_t i1, Dot dot) {
  if (trivialReject(x0, y0, x1, y1)) return;
  const std::int32_t dx = wrapSub(x1, x0);
  const std::int32_t dy = wrapSub(y1, y0);
  const std::int32_t di = wrapSub(i1, i0);
  const std::int32_t dz = wrapSub(z1, z0);
  const std::int32_t n = Plain ? lineStepCountReference(dx, dy) : lineStepCount(dx, dy);
  if (n <= 0) return;
  const auto step = [n](std::int32_t d) { return Plain ? lineStepReference(d, n) : lineStep(d, n); };
  const std::int32_t sx = step(dx), sy = step(dy), si = step(di), sz = step(dz);
  std::int32_t x = x0, y = y0, i = i0, z = z0;
  for (std::int32_t k = 0; k <= n; ++k) {
    if (x >= 0 && x <= kGlowXMax && y >= kRejectYMin && y <= kDotYMax) dot(x, y, i, z);
    x = wrapAdd(x, sx);
    y = wrapAdd(y, sy);
    i = wrapAdd(i, si);
    z = wrapAdd(z, sz);
  }
}

}  // namespace

void drawGlowDot(core::FrameBuffer& frame, const core::ShadeTable& shade, fixed16_t x, fixed16_t y,
                 glow8_t intensity) {
  glowDot(frame, shade.entries, x, y, intensity);
}

void drawAlphaGlowDot(core::FrameBuffer& frame, const core::ShadeTable& shade, fixed16_t x,
                      fixed16_t y, glow8_t intensity) {
  alphaGlowDot(frame, shade.entries, x, y, intensity);
}

void drawGlowLine(core::FrameBuffer& frame, const core::ShadeTable& shade, fixed16_t x0,
                  fixed16_t y0, glow8_t i0, fixed16_t x1, fixed16_t y1, glow8_t i1) {
  const std::uint8_t* t = shade.entries;
  walkGlowLine(x0, y0, 0, i0, x1, y1, 0, i1,
               [&](fixed16_t x, fixed16_t y, glow8_t i, std::int32_t) { glowDot(frame, t, x, y, i); });
}

void drawGlowLineReference(core::FrameBuffer& frame, const core::ShadeTable& shade, fixed16_t x0,
                           fixed16_t y0, glow8_t i0, fixed16_t x1, fixed16_t y1, glow8_t i1) {
  const std::uint8_t* t = shade.entries;
  walkGlowLine<true>(x0, y0, 0, i0, x1, y1, 0, i1, [&](fixed16_t x, fixed16_t y, glow8_t i, std::int32_t) {
    glowDot<true>(frame, t, x, y, i);
  });
}

void drawAlphaGlowLine(core::FrameBuffer& frame, const core::ShadeTable& shade, fixed16_t x0,
                       fixed16_t y0, glow8_t i0, fixed16_t x1, fixed16_t y1, glow8_t i1) {
  const std::uint8_t* t = shade.entries;
  walkGlowLine(x0, y0, 0, i0, x1, y1, 0, i1, [&](fixed16_t x, fixed16_t y, glow8_t i, std::int32_t) {
    alphaGlowDot(frame, t, x, y, i);
  });
}

void drawDepthGlowLine(core::FrameBuffer& frame, const core::DepthBuffer& depth,
                       const core::ShadeTable& shade, fixed16_t x0, fixed16_t y0, std::int32_t z0,
                       glow8_t i0, fixed16_t x1, fixed16_t y1, std::int32_t z1, glow8_t i1) {
  const std::uint8_t* t = shade.entries;
  const std::uint32_t* d = depth.depth;
  walkGlowLine(x0, y0, z0, i0, x1, y1, z1, i1, [&](fixed16_t x, fixed16_t y, glow8_t i, std::int32_t z) {
    // The depth of the pixel nearest the dot's position (rounded, not the dot's top-left pixel).
    const std::size_t px = static_cast<std::size_t>((x + kHalfPixel) >> kFixShift);
    const std::size_t py = static_cast<std::size_t>((y + kHalfPixel) >> kFixShift);
    if (d[py * core::kFrameWidth + px] > static_cast<std::uint32_t>(z)) alphaGlowDot(frame, t, x, y, i);
  });
}

void drawAdditiveLine(core::FrameBuffer& frame, const core::ClipRect& lineClip, std::int32_t x0,
                      std::int32_t y0, std::int32_t i0, std::int32_t x1, std::int32_t y1,
                      std::int32_t i1) {
  // The trivial reject uses the fixed bounds whatever LineClip holds; the per-pixel test uses it.
  if ((x0 < 0 && x1 < 0) || (x0 > 638 && x1 > 638) || (y0 < core::kBandTop && y1 < core::kBandTop) ||
      (y0 > 418 && y1 > 418))
    return;
  const fixed16_t fx0 = wrapMul(x0, kFixOne), fy0 = wrapMul(y0, kFixOne);
  const std::int32_t dx = wrapSub(wrapMul(x1, kFixOne), fx0);
  const std::int32_t dy = wrapSub(wrapMul(y1, kFixOne), fy0);
  const std::int32_t di = wrapSub(i1, i0);
  const std::int32_t n = lineStepCount(dx, dy);
  if (n <= 0) return;
  const std::int32_t sx = lineStep(dx, n), sy = lineStep(dy, n), si = lineStep(di, n);
  const fixed16_t xMin = wrapMul(lineClip.xMin, kFixOne), xMax = wrapMul(lineClip.xMax, kFixOne);
  const fixed16_t yMin = wrapMul(lineClip.yMin, kFixOne), yMax = wrapMul(lineClip.yMax, kFixOne);
  fixed16_t x = fx0, y = fy0;
  std::int32_t i = i0;
  for (std::int32_t k = 0; k <= n; ++k) {
    if (y >= yMin && y <= yMax && x >= xMin && x <= xMax)
      core::addPixelSaturated(frame, x >> kFixShift, y >> kFixShift, static_cast<std::uint32_t>(i));
    x = wrapAdd(x, sx);
    y = wrapAdd(y, sy);
    i = wrapAdd(i, si);
  }
}

}  // namespace marovel::engine3d
