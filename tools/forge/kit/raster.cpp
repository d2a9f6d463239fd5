// raster.cpp: the shared drawing kit: planes, pictures, blurs, lines and byte conversions.
#include "raster.hpp"

#include <algorithm>
#include <cmath>

#include "core/portable_math.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

int wrapIndex(int i, int period) {
  if (period <= 0) return i;
  // The % operator keeps the sign of i, so -3 % 256 is -3, and adding the period gives 253.
  i %= period;
  return i < 0 ? i + period : i;
}

// Distance 0 gives 0.5; with a softness of 1, coverage ramps from full at -0.5 to none at +0.5.
float coverage(float distance, float soft) { return clamp01(0.5f - distance / soft); }

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

float smoothstep(float e0, float e1, float x) {
  const float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

float mix(float a, float b, float t) { return a + (b - a) * t; }

Colour mix(const Colour& a, const Colour& b, float t) {
  return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)};
}

Colour operator*(const Colour& c, float k) { return {c.r * k, c.g * k, c.b * k}; }

Colour operator+(const Colour& a, const Colour& b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

// This is a separable box blur with running sums, one horizontal pass and then one vertical pass
// each time round; repeated passes come closer to a Gaussian. Horizontally the edges clamp or
// wrap, while vertically they always clamp.
void blur(Plane& plane, int radius, int passes, bool wrapX) {
  if (radius <= 0) return;
  const int w = plane.width, h = plane.height;
  // A single buffer, sized for the longer side, serves both rows and columns.
  std::vector<float> line(std::size_t(std::max(w, h)));
  const float norm = 1.0f / float(2 * radius + 1);
  for (int p = 0; p < passes; ++p) {
    for (int y = 0; y < h; ++y) {
      float* row = &plane.data[std::size_t(y) * w];
      // The row is copied first so that writing the result does not change the samples still being
      // read.
      for (int x = 0; x < w; ++x) line[x] = row[x];
      auto sample = [&](int x) {
        if (wrapX) return line[std::size_t(wrapIndex(x, w))];
        return line[std::size_t(std::clamp(x, 0, w - 1))];
      };
      float sum = 0;
      for (int k = -radius; k <= radius; ++k) sum += sample(k);
      for (int x = 0; x < w; ++x) {
        row[x] = sum * norm;
        // The window slides right by one: the sample at x + radius + 1 comes in and the sample at
        // x - radius leaves. With radius 1, x = 5 covers 4..6 and x = 6 covers 5..7.
        sum += sample(x + radius + 1) - sample(x - radius);
      }
    }
    for (int x = 0; x < w; ++x) {
      for (int y = 0; y < h; ++y) line[y] = plane.data[std::size_t(y) * w + x];
      auto sample = [&](int y) { return line[std::size_t(std::clamp(y, 0, h - 1))]; };
      float sum = 0;
      for (int k = -radius; k <= radius; ++k) sum += sample(k);
      for (int y = 0; y < h; ++y) {
        plane.data[std::size_t(y) * w + x] = sum * norm;
        sum += sample(y + radius + 1) - sample(y - radius);
      }
    }
  }
}

std::vector<std::uint8_t> toBytes(const Plane& plane) {
  std::vector<std::uint8_t> out(plane.data.size());
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = std::uint8_t(pmath::lround(clamp01(plane.data[i]) * 255.0f));
  return out;
}

std::vector<std::uint8_t> toBgra(const Picture& picture, std::uint8_t spare) {
  std::vector<std::uint8_t> out(picture.data.size() * 4);
  for (std::size_t i = 0; i < picture.data.size(); ++i) {
    const Colour& c = picture.data[i];
    // Bytes are written in blue, green, red order, with spare as the fourth byte of each pixel, to
    // match the 32-bit true-colour header.
    out[4 * i + 0] = std::uint8_t(pmath::lround(clamp01(c.b) * 255.0f));
    out[4 * i + 1] = std::uint8_t(pmath::lround(clamp01(c.g) * 255.0f));
    out[4 * i + 2] = std::uint8_t(pmath::lround(clamp01(c.r) * 255.0f));
    out[4 * i + 3] = spare;
  }
  return out;
}

float segmentDistance(float px, float py, float x0, float y0, float x1, float y1) {
  const float vx = x1 - x0, vy = y1 - y0;
  const float len2 = vx * vx + vy * vy;
  // t is the projection onto the segment, clamped to its ends; a zero-length segment measures from
  // its start point.
  float t = len2 > 0 ? ((px - x0) * vx + (py - y0) * vy) / len2 : 0.0f;
  t = clamp01(t);
  const float dx = px - (x0 + t * vx), dy = py - (y0 + t * vy);
  return std::sqrt(dx * dx + dy * dy);
}

void drawLine(Plane& plane, float x0, float y0, float x1, float y1, float width, float value, bool wrapX) {
  const float pad = width + 2;
  // Columns are padded by the width plus 2 and are not clipped here, so a wrapped line can reach
  // past the plane.
  const int bx0 = int(std::floor(std::min(x0, x1) - pad)), bx1 = int(std::ceil(std::max(x0, x1) + pad));
  const int by0 = std::max(0, int(std::floor(std::min(y0, y1) - pad)));
  const int by1 = std::min(plane.height - 1, int(std::ceil(std::max(y0, y1) + pad)));
  for (int y = by0; y <= by1; ++y)
    for (int x = bx0; x <= bx1; ++x) {
      const int px = wrapX ? wrapIndex(x, plane.width) : x;
      if (px < 0 || px >= plane.width) continue;
      // Subtracting half the width puts coverage 0.5 on the edge of the stroke.
      const float d = segmentDistance(x + 0.5f, y + 0.5f, x0, y0, x1, y1) - width * 0.5f;
      const float c = coverage(d) * value;
      float& dst = plane.at(px, y);
      // Only ever raises the value, so crossing lines merge instead of adding.
      if (c > dst) dst = c;
    }
}

float ellipseDistance(float x, float y, float cx, float cy, float rx, float ry) {
  const float dx = (x - cx) / rx, dy = (y - cy) / ry;
  const float k = std::sqrt(dx * dx + dy * dy);
  // This is exact for circles; for ellipses it is scaled by the shorter radius and only
  // approximate.
  return (k - 1.0f) * std::min(rx, ry);
}

float boxDistance(float x, float y, float cx, float cy, float hx, float hy, float radius) {
  // The box is shrunk by the corner radius, and the radius is subtracted again at the end, which
  // rounds the corners.
  const float qx = std::fabs(x - cx) - hx + radius, qy = std::fabs(y - cy) - hy + radius;
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

std::vector<std::uint8_t> tgaHeader(int width, int height, bool grey) {
  std::vector<std::uint8_t> h(18, 0);
  h[2] = grey ? 3 : 2;  // uncompressed grey / true colour
  // Width and height are stored as low byte then high byte.
  h[12] = std::uint8_t(width & 0xFF);
  h[13] = std::uint8_t(width >> 8);
  h[14] = std::uint8_t(height & 0xFF);
  h[15] = std::uint8_t(height >> 8);
  h[16] = grey ? 8 : 32;
  h[17] = grey ? 0x20 : 0x28;  // first row on top; 8 alpha bits for true colour
  return h;
}

namespace {

std::vector<std::uint8_t> withHeader(std::vector<std::uint8_t> header,
                                     const std::vector<std::uint8_t>& pixels) {
  header.insert(header.end(), pixels.begin(), pixels.end());
  return header;
}

}  // namespace

// True-colour file with spare written as every pixel's alpha.
std::vector<std::uint8_t> tgaFile(const Picture& picture, std::uint8_t spare) {
  return withHeader(tgaHeader(picture.width, picture.height, false), toBgra(picture, spare));
}

// 8-bit grey file from the plane's values.
std::vector<std::uint8_t> tgaFile(const Plane& plane) {
  return withHeader(tgaHeader(plane.width, plane.height, true), toBytes(plane));
}

}  // namespace marovel::forge
