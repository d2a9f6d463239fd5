// icon.cpp: the program's icon at every size, and the files it is shipped in.
#include "icon.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "kit/gears.hpp"
#include "kit/raster.hpp"

namespace marovel::forge {

namespace {

constexpr int kSamples = 4;  // 4 x 4 samples per pixel for the edges
constexpr int kInlineSize = 64;

struct Tint {
  float r, g, b;
};

Tint mix(Tint a, Tint b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// gearDistance works in pixels of a gear drawn at a given size; the icon's gear is laid out on a
// square of kScale units, large enough for its approximations near the teeth to hold, and sampled
// in the unit square.
constexpr float kScale = 256.0f;

// The gear: twelve teeth, four spokes and a bore. Up to 32 pixels a pixel is too coarse for
// spokes: the gear has eight bold teeth and a solid web around its bore.
Gear iconGear(int size) {
  Gear g;
  g.cx = 0.5f * kScale;
  g.cy = 0.5f * kScale;
  if (size <= 32) {
    g.tipRadius = 0.49f * kScale;
    g.rootRadius = 0.37f * kScale;
    g.teeth = 8;
    g.phase = 0.2f;
    g.boreRadius = 0.14f * kScale;
    return g;
  }
  g.tipRadius = 0.48f * kScale;
  g.rootRadius = 0.39f * kScale;
  g.teeth = 12;
  g.phase = 0.13f;
  g.boreRadius = 0.085f * kScale;
  g.spokes = 4;
  g.hubRadius = 0.16f * kScale;
  g.rimRadius = 0.30f * kScale;
  return g;
}

// One sample at (x, y) in the unit square: coverage and colour. The body is lit from the top left
// in the landscape's greens, with a bright rim along the outline, as the bump pass shades a tile.
float sample(float x, float y, const Gear& gear, float pixel, Tint& colour) {
  const float d = gearDistance(x * kScale, y * kScale, gear) / kScale;
  const float cover = std::clamp(0.5f - d / pixel, 0.0f, 1.0f);
  const Tint deep{8, 70, 30}, lit{70, 230, 110}, rim{190, 255, 200};
  const float light = std::clamp(1.1f - 0.9f * (x + y), 0.0f, 1.0f);  // top left bright
  colour = mix(deep, lit, light);
  const float edge = std::clamp(1.0f + d / (0.035f + pixel), 0.0f, 1.0f);  // 1 at the outline
  colour = mix(colour, rim, 0.55f * edge * edge);
  return cover;
}

std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

std::vector<std::uint8_t> encodePng(const RgbaImage& image) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("forge: cannot encode the icon");
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(image.size), png_uint_32(image.size), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.size; ++y)
    png_write_row(png, const_cast<png_bytep>(image.rgba.data() + std::size_t(y) * std::size_t(image.size) * 4));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("forge: cannot write " + path.string());
}

void putLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An .ico file whose entries are PNG images (read by Windows since Vista and by every browser).
std::vector<std::uint8_t> encodeIco(const std::vector<RgbaImage>& images) {
  std::vector<std::vector<std::uint8_t>> pngs;
  for (const RgbaImage& image : images) pngs.push_back(encodePng(image));
  std::vector<std::uint8_t> out;
  putLe(out, 0, 2);  // reserved
  putLe(out, 1, 2);  // an icon
  putLe(out, static_cast<std::uint32_t>(images.size()), 2);
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = images[i].size;
    out.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));  // 0 means 256
    out.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));
    out.push_back(0);   // no palette
    out.push_back(0);   // reserved
    putLe(out, 1, 2);   // colour planes
    putLe(out, 32, 2);  // bits per pixel
    putLe(out, static_cast<std::uint32_t>(pngs[i].size()), 4);
    putLe(out, offset, 4);
    offset += static_cast<std::uint32_t>(pngs[i].size());
  }
  for (const auto& png : pngs) out.insert(out.end(), png.begin(), png.end());
  return out;
}

}  // namespace

RgbaImage drawIcon(int size) {
  RgbaImage image;
  image.size = size;
  image.rgba.assign(std::size_t(size) * std::size_t(size) * 4, 0);
  const Gear gear = iconGear(size);
  const float pixel = 1.0f / static_cast<float>(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      float alpha = 0;
      Tint sum{0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const float u = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples) * pixel;
          const float v = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples) * pixel;
          Tint c{};
          const float cover = sample(u, v, gear, pixel, c);
          alpha += cover;
          sum = {sum.r + c.r * cover, sum.g + c.g * cover, sum.b + c.b * cover};
        }
      }
      std::uint8_t* p = image.rgba.data() + (std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4;
      if (alpha > 0) {
        p[0] = toByte(sum.r / alpha);
        p[1] = toByte(sum.g / alpha);
        p[2] = toByte(sum.b / alpha);
      }
      p[3] = toByte(alpha * 255.0f / (kSamples * kSamples));
    }
  }
  return image;
}

void writeIcons(const std::string& dir) {
  namespace fs = std::filesystem;
  fs::create_directories(dir);
  std::vector<RgbaImage> ico;
  for (const int size : kIconSizes) {
    const RgbaImage image = drawIcon(size);
    writeBytes(fs::path(dir) / ("marovel-" + std::to_string(size) + ".png"), encodePng(image));
    if (size == 16 || size == 32 || size == 48 || size == 256) ico.push_back(image);
  }
  writeBytes(fs::path(dir) / "marovel.ico", encodeIco(ico));

  const RgbaImage small = drawIcon(kInlineSize);
  std::string text = "// The " + std::to_string(kInlineSize) +
                     "-pixel icon, alpha in the top byte, then red, green, blue; rows top to bottom. Written by forge.\n";
  char value[16];
  for (std::size_t i = 0; i < small.rgba.size(); i += 4) {
    const std::uint32_t argb = std::uint32_t{small.rgba[i + 3]} << 24 | std::uint32_t{small.rgba[i]} << 16 |
                               std::uint32_t{small.rgba[i + 1]} << 8 | small.rgba[i + 2];
    std::snprintf(value, sizeof value, "0x%08Xu,", static_cast<unsigned>(argb));
    text += value;
    text += (i / 4) % 8 == 7 ? '\n' : ' ';
  }
  writeBytes(fs::path(dir) / "marovel-icon.inc", std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace marovel::forge
