// preview.cpp: decodes members by their layouts and renders previews.
#include "preview.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "core/portable_math.hpp"
#include "images/status_animation.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

namespace {

// Rows are width pixels wide and the first header bytes are skipped. The height is not stored; it
// comes from the file size.
struct Layout {
  const char* name;
  int width;
  int header;
  bool colour;  // 32-bit blue, green, red, spare; otherwise 8-bit grey
};

const Layout kLayouts[] = {
    {"fm1gb.raw", 4096, 0, false},   {"mrvl1gb.raw", 4096, 0, false}, {"lapp.raw", 640, 0, false},
    {"hatter3.32", 640, 0, true},    {"marovel2.32", 640, 0, true},   {"bumpmap.raw", 640, 0, false},
    {"bumptex.raw", 4096, 0, false}, {"flare1.raw", 64, 0, true},     {"flare2.raw", 64, 0, true},
    {"flare3.raw", 64, 0, true},     {"sphereb.tga", 256, 18, true},  {"back01.tga", 640, 18, true},
    {"clouds.tga", 640, 18, true},   {"greets.tga", 4096, 18, false}, {"flare128.tga", 128, 18, true},
};

RgbImage decodeImage(const Layout& layout, const std::vector<std::uint8_t>& bytes) {
  RgbImage image;
  const std::size_t pixelBytes = layout.colour ? 4 : 1;
  // A file no longer than its header yields an image of width 0, which every caller skips.
  if (bytes.size() <= std::size_t(layout.header)) return image;
  // For example, a 64-wide colour file of 16384 bytes has 4096 pixels and so a height of 64. Bytes
  // of a trailing partial row are dropped by the integer division.
  const std::size_t count = (bytes.size() - layout.header) / pixelBytes;
  image.width = layout.width;
  image.height = int(count / std::size_t(layout.width));
  image.rgb.resize(std::size_t(image.width) * image.height * 3);
  for (std::size_t i = 0; i < std::size_t(image.width) * image.height; ++i) {
    const std::uint8_t* p = bytes.data() + layout.header + i * pixelBytes;
    // Colour pixels are stored blue first, so p[2] is red. A grey byte is copied into all three
    // channels.
    image.rgb[3 * i + 0] = layout.colour ? p[2] : p[0];
    image.rgb[3 * i + 1] = layout.colour ? p[1] : p[0];
    image.rgb[3 * i + 2] = layout.colour ? p[0] : p[0];
  }
  return image;
}

// Reads four bytes as a little-endian word, matching the order serializeMesh writes.
std::int32_t read32(const std::uint8_t* p) {
  return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                      std::uint32_t(p[3]) << 24);
}

float readFloat(const std::uint8_t* p) {
  const std::int32_t bits = read32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Points outside the image are dropped. Colours add and saturate at 255, so crossing lines show
// brighter.
void plot(RgbImage& img, int x, int y, const std::uint8_t colour[3]) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
  std::uint8_t* p = &img.rgb[(std::size_t(y) * img.width + x) * 3];
  for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(std::min(255, p[c] + colour[c]));
}

void line(RgbImage& img, float x0, float y0, float x1, float y1, const std::uint8_t colour[3]) {
  // One step per pixel along the longer axis. A line spanning more than 4000 pixels is not drawn
  // at all.
  const int steps = int(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
  if (steps > 4000) return;
  for (int i = 0; i <= steps; ++i) {
    const float t = float(i) / steps;
    plot(img, int(pmath::lround(x0 + (x1 - x0) * t)), int(pmath::lround(y0 + (y1 - y0) * t)), colour);
  }
}

bool endsWith(const std::string& s, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Wireframe of a mesh file. Worlds (".s3d" with a key file) are drawn from above (x right, z
// down) with the camera path; the others in a three-quarter view.
RgbImage meshWireframe(const Member& member, const Member* key) {
  // Starts from a near-black background; any member that fails the size checks below comes back as
  // this blank image.
  RgbImage img{480, 360, std::vector<std::uint8_t>(480 * 360 * 3, 8)};
  const auto& b = member.bytes;
  if (b.size() < 8) return img;
  const std::int32_t vc = read32(b.data()), fc = read32(b.data() + 4);
  // Checks that the whole vertex and face table fits in the bytes before any record is read.
  if (vc < 0 || fc < 0 || b.size() < 8 + 16 * (std::size_t(vc) + std::size_t(fc))) return img;
  std::vector<float> px(static_cast<std::size_t>(vc)), py(static_cast<std::size_t>(vc));
  float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
  const bool topDown = key != nullptr;
  for (std::int32_t i = 0; i < vc; ++i) {
    const std::uint8_t* v = b.data() + 8 + 16 * std::size_t(i);
    const float x = readFloat(v), y = readFloat(v + 4), z = readFloat(v + 8);
    float sx, sy;
    if (topDown) {
      sx = x;
      sy = z;
    } else {
      // Turns the model 0.6 rad about y and tilts it 0.45 rad. The result is negated because
      // screen y runs down.
      const float a = 0.6f, e = 0.45f;
      const float x1 = pmath::cos(a) * x + pmath::sin(a) * z, z1 = -pmath::sin(a) * x + pmath::cos(a) * z;
      sx = x1;
      sy = -(pmath::cos(e) * y - pmath::sin(e) * z1);
    }
    px[std::size_t(i)] = sx;
    py[std::size_t(i)] = sy;
    minX = std::min(minX, sx);
    maxX = std::max(maxX, sx);
    minY = std::min(minY, sy);
    maxY = std::max(maxY, sy);
  }
  // Fits the projected box into 90% of 480 x 360; the floor of 1 avoids dividing by zero when the
  // box is flat. For example, a 1440 x 1440 box gives 0.9 * min(1/3, 1/4) = 0.225.
  const float scale = 0.9f * std::min(480 / std::max(1.0f, maxX - minX), 360 / std::max(1.0f, maxY - minY));
  const float ox = 240 - scale * (minX + maxX) / 2, oy = 180 - scale * (minY + maxY) / 2;
  const std::uint8_t edge[3] = {70, 130, 190}, flat[3] = {30, 55, 80}, path[3] = {255, 200, 80};
  for (std::int32_t f = 0; f < fc; ++f) {
    const std::uint8_t* r = b.data() + 8 + 16 * std::size_t(vc) + 16 * std::size_t(f);
    const std::int32_t idx[3] = {read32(r), read32(r + 4), read32(r + 8)};
    const std::uint32_t flags = std::uint32_t(read32(r + 12));
    if (idx[0] < 0 || idx[1] < 0 || idx[2] < 0 || idx[0] >= vc || idx[1] >= vc || idx[2] >= vc) continue;
    for (int e = 0; e < 3; ++e) {
      // Bit 24 + e marks edge e: a-b, b-c, then c-a. A face with no flags at all, such as a
      // morph-shape face, has all three edges drawn in the dim colour; a flagged face draws only
      // its flagged edges, in the bright colour.
      const bool drawn = flags & (1u << (24 + e));
      if (!drawn && flags != 0) continue;
      const std::size_t a = std::size_t(idx[e]), c = std::size_t(idx[(e + 1) % 3]);
      line(img, ox + scale * px[a], oy + scale * py[a], ox + scale * px[c], oy + scale * py[c],
           flags ? edge : flat);
    }
  }
  // Joins the first 97 twelve-byte key records with 96 segments, but only for key files of at
  // least 2424 bytes.
  if (key && key->bytes.size() >= 2424)
    for (int k = 0; k < 96; ++k) {
      const std::uint8_t* p0 = key->bytes.data() + 12 * k;
      const std::uint8_t* p1 = key->bytes.data() + 12 * (k + 1);
      // Stored (x, z, y): the first two are the ground plane.
      line(img, ox + scale * readFloat(p0), oy + scale * readFloat(p0 + 4), ox + scale * readFloat(p1),
           oy + scale * readFloat(p1 + 4), path);
    }
  return img;
}

// Twelve frames of the status animation at twice their size, one from each stretch between cues.
RgbImage mooSheet(const Member& member) {
  // Lays out a 4 x 3 grid of 160 x 124 cells; a member that is too short leaves the sheet black.
  RgbImage img{4 * 160, 3 * 124, {}};
  img.rgb.assign(std::size_t(img.width) * img.height * 3, 0);
  if (member.bytes.size() < kMooBytes) return img;
  for (int cell = 0; cell < 12; ++cell) {
    // Shows the frame midway between two cues. For example, cell 0 uses the frame between
    // kMooCueFrames[1] and kMooCueFrames[2].
    const int frame = (kMooCueFrames[cell + 1] + kMooCueFrames[cell + 2]) / 2;
    const std::uint8_t* base = member.bytes.data() + std::size_t(frame) * kMooFrameBytes;
    const int cx = (cell % 4) * 160 + 2, cy = (cell / 4) * 124 + 2;
    for (int s = 0; s < kMooHeight; ++s)
      for (int n = 0; n < kMooWidth / 2; ++n) {
        // Each stored row is 117 bytes, and every 3 bytes hold two pixels of 4-bit red, green and
        // blue.
        const std::uint8_t* c = base + s * 117 + n * 3;
        // Rows are stored bottom up, so they are flipped here.
        const int row = kMooHeight - 1 - s;
        const int pix[2][3] = {{c[1] >> 4, c[0] & 15, c[0] >> 4},
                               {c[2] & 15, c[2] >> 4, c[1] & 15}};  // r, g, b
        for (int k = 0; k < 2; ++k)
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
              // Each pixel becomes a 2 x 2 block, placed after a 2-pixel margin inside its cell.
              const int x = cx + (2 * n + k) * 2 + dx, y = cy + row * 2 + dy;
              // Multiplying by 17 stretches 0..15 to 0..255, since 15 * 17 = 255.
              for (int ch = 0; ch < 3; ++ch)
                img.rgb[(std::size_t(y) * img.width + x) * 3 + ch] = std::uint8_t(pix[k][ch] * 17);
            }
      }
  }
  return img;
}

}  // namespace

void writePng(const std::string& path, const RgbImage& image) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("forge: cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng jumps back here on any later error. The structures are then destroyed, the file is
  // closed and the function throws.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    throw std::runtime_error("forge: libpng failed on " + path);
  }
  png_init_io(png, file);
  // Writes 8-bit RGB rows top to bottom, each width * 3 bytes long.
  png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, const_cast<png_bytep>(image.rgb.data() + std::size_t(y) * image.width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// Matches an exact layout name first, then the animation, then mesh suffixes. Meshes found here
// are drawn without a key, in the three-quarter view; anything else yields an empty image.
RgbImage previewMember(const Member& member) {
  for (const Layout& layout : kLayouts)
    if (member.name == layout.name) return decodeImage(layout, member.bytes);
  if (member.name == "moo.dat") return mooSheet(member);
  if (endsWith(member.name, "._3d") || endsWith(member.name, ".s3d")) return meshWireframe(member, nullptr);
  return {};
}

namespace {

RgbImage previewWithSet(const Member& member, const DataSet& set) {
  if (endsWith(member.name, ".s3d")) {
    // Swaps the four-character suffix, so "tarem2.s3d" looks up "tarem2.key". A null result
    // selects the three-quarter view.
    const std::string keyName = member.name.substr(0, member.name.size() - 4) + ".key";
    return meshWireframe(member, set.find(keyName));
  }
  return previewMember(member);
}

}  // namespace

RgbImage contactSheet(const DataSet& set) {
  constexpr int kCellW = 212, kCellH = 128, kColumns = 5;
  std::vector<RgbImage> previews;
  for (const Member& m : set.members) {
    // These four meshes are left off the sheet only; writePreviews still writes their files.
    if (m.name == "tk1._3d" || m.name == "tk2._3d" || m.name == "tk4._3d" || m.name == "tk6._3d") continue;
    RgbImage p = previewWithSet(m, set);
    if (p.width > 0 && p.height > 0) previews.push_back(std::move(p));
  }
  // Rounds up, so 23 previews need 5 rows.
  const int rows = int((previews.size() + kColumns - 1) / kColumns);
  RgbImage sheet{kColumns * kCellW, rows * kCellH, {}};
  sheet.rgb.assign(std::size_t(sheet.width) * sheet.height * 3, 16);
  for (std::size_t i = 0; i < previews.size(); ++i) {
    const RgbImage& p = previews[i];
    // Long strips show their first 640 x 360; everything is fitted into its cell.
    const int srcW = std::min(p.width, p.width > 1000 ? 1280 : p.width);
    const int srcH = std::min(p.height, p.height > 1000 ? 720 : p.height);
    // Uses one scale for both axes so each thumbnail keeps its aspect, fits within its cell less 6
    // pixels, and is centred.
    const float s = std::min(float(kCellW - 6) / srcW, float(kCellH - 6) / srcH);
    const int w = int(srcW * s), h = int(srcH * s);
    const int ox = int(i % kColumns) * kCellW + (kCellW - w) / 2,
              oy = int(i / kColumns) * kCellH + (kCellH - h) / 2;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Box filter over the source pixels of this thumbnail pixel.
        const int x0 = int(x / s), x1 = std::max(x0 + 1, int((x + 1) / s)), y0 = int(y / s),
                  y1 = std::max(y0 + 1, int((y + 1) / s));
        int sum[3] = {0, 0, 0}, n = 0;
        // The box is clipped to the source area, and a box left with no pixels gives black.
        for (int yy = y0; yy < y1 && yy < srcH; ++yy)
          for (int xx = x0; xx < x1 && xx < srcW; ++xx) {
            for (int c = 0; c < 3; ++c) sum[c] += p.rgb[(std::size_t(yy) * p.width + xx) * 3 + c];
            ++n;
          }
        for (int c = 0; c < 3; ++c)
          sheet.rgb[(std::size_t(oy + y) * sheet.width + ox + x) * 3 + c] = std::uint8_t(n ? sum[c] / n : 0);
      }
  }
  return sheet;
}

void writePreviews(const std::string& dir, const DataSet& set) {
  std::filesystem::create_directories(dir);
  for (const Member& m : set.members) {
    const RgbImage p = previewWithSet(m, set);
    // Each member that decodes to a non-empty image is written under its own name plus ".png". The
    // contact sheet is written after all of them.
    if (p.width > 0 && p.height > 0) writePng(dir + "/" + m.name + ".png", p);
  }
  writePng(dir + "/contact-sheet.png", contactSheet(set));
}

}  // namespace marovel::forge
