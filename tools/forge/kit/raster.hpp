// raster.hpp: the drawing kit the image generators share: float planes and colour pictures,
// blending, blurs, anti-aliased lines and shapes painted from signed distances, and the
// conversions to the byte layouts the presentation reads, TGA files included (noise.hpp,
// gears.hpp and text.hpp beside it hold the rest of the kit).
// Everything here is a pure function of its arguments: no clock, no global state.
#pragma once

#include <cstdint>
#include <vector>

namespace marovel::forge {

// Pi as the image generators use it (a float, rounded from 3.14159265).
inline constexpr float kPiF = 3.14159265f;

// A plane of floats, row-major, usually 0..1.
struct Plane {
  int width = 0;
  int height = 0;
  std::vector<float> data;

  Plane() = default;
  Plane(int w, int h, float fill = 0.0f) : width(w), height(h), data(std::size_t(w) * h, fill) {}
  float& at(int x, int y) { return data[std::size_t(y) * width + x]; }
  float at(int x, int y) const { return data[std::size_t(y) * width + x]; }
};

// A linear-light colour, channels usually 0..1.
struct Colour {
  float r = 0, g = 0, b = 0;
};

// A picture of colours, row-major.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Colour> data;

  Picture() = default;
  Picture(int w, int h, Colour fill = {}) : width(w), height(h), data(std::size_t(w) * h, fill) {}
  Colour& at(int x, int y) { return data[std::size_t(y) * width + x]; }
  const Colour& at(int x, int y) const { return data[std::size_t(y) * width + x]; }
};

// i wrapped into 0..period-1 (i itself when period <= 0).
int wrapIndex(int i, int period);

// Anti-aliased coverage 0..1 from a signed distance (negative inside), edge width `soft` pixels.
float coverage(float distance, float soft = 1.0f);

float clamp01(float v);
float smoothstep(float e0, float e1, float x);
float mix(float a, float b, float t);
Colour mix(const Colour& a, const Colour& b, float t);
Colour operator*(const Colour& c, float k);
Colour operator+(const Colour& a, const Colour& b);

// Box blur of a plane, `radius` pixels, `passes` times (edges clamp; wrapX wraps columns).
void blur(Plane& plane, int radius, int passes, bool wrapX = false);

// Plane values 0..1 to bytes 0..255 (rounded, clamped).
std::vector<std::uint8_t> toBytes(const Plane& plane);

// Picture to 32-bit pixels in the presentation's order (blue, green, red, spare), clamped;
// `spare` fills the fourth byte.
std::vector<std::uint8_t> toBgra(const Picture& picture, std::uint8_t spare = 0);

// Distance from (px, py) to the segment (x0, y0)-(x1, y1).
float segmentDistance(float px, float py, float x0, float y0, float x1, float y1);

// Draws an anti-aliased line of the given width into a plane, combining by maximum; with wrapX
// the columns wrap around the plane's width.
void drawLine(Plane& plane, float x0, float y0, float x1, float y1, float width, float value,
              bool wrapX = false);

// Paints a shape given by a signed distance (negative inside) over the box x0..x1, y0..y1 of a
// picture: each pixel is blended toward shade(x, y, distance) by the shape's coverage.
template <class Distance, class Shade>
void paint(Picture& picture, int x0, int y0, int x1, int y1, Distance distance, Shade shade,
           float soft = 1.0f) {
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > picture.width - 1) x1 = picture.width - 1;
  if (y1 > picture.height - 1) y1 = picture.height - 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const float fx = x + 0.5f, fy = y + 0.5f;
      const float d = distance(fx, fy);
      const float c = coverage(d, soft);
      if (c <= 0) continue;
      Colour& dst = picture.at(x, y);
      dst = mix(dst, shade(fx, fy, d), c);
    }
}

// Signed distance to an ellipse (approximate, exact on circles).
float ellipseDistance(float x, float y, float cx, float cy, float rx, float ry);

// Signed distance to a rounded box centred on (cx, cy) with half sizes hx, hy and corner radius.
float boxDistance(float x, float y, float cx, float cy, float hx, float hy, float radius = 0);

// An 18-byte uncompressed TGA header (true colour 32-bit, or grey 8-bit), first row on top.
std::vector<std::uint8_t> tgaHeader(int width, int height, bool grey);

// A whole TGA file: a picture as 32-bit pixels (toBgra, `spare` in the fourth byte), or a plane
// as 8-bit grey (toBytes), after its header.
std::vector<std::uint8_t> tgaFile(const Picture& picture, std::uint8_t spare = 0);
std::vector<std::uint8_t> tgaFile(const Plane& plane);

}  // namespace marovel::forge
