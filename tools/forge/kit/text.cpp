// text.cpp: FreeType glyph rendering into planes.
#include "text.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <stdexcept>

#include "core/portable_math.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

// Impl owns the FreeType library and face; size caches the last pixel size set, so Font's methods
// change state and cannot be const.
struct Font::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int size = 0;
  // Every public method calls this first, because the face's metrics, glyph loads and advances all
  // follow the size last set; FT_Set_Pixel_Sizes runs only when the size changes.
  void setSize(int pixelSize) {
    if (pixelSize != size) {
      FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
      size = pixelSize;
    }
  }
};

Font::Font(const std::string& fileName) : impl_(std::make_unique<Impl>()) {
  const std::string path = std::string(kFontDirectory) + "/" + fileName;
  if (FT_Init_FreeType(&impl_->library) != 0) throw std::runtime_error("forge: FreeType failed to start");
  if (FT_New_Face(impl_->library, path.c_str(), 0, &impl_->face) != 0)
    throw std::runtime_error("forge: cannot open the font " + path + " (install fonts-dejavu-core)");
}

// The face is released before the library it was opened from; either pointer stays null if its
// start-up call never filled it.
Font::~Font() {
  if (impl_->face) FT_Done_Face(impl_->face);
  if (impl_->library) FT_Done_FreeType(impl_->library);
}

int Font::ascender(int pixelSize) {
  impl_->setSize(pixelSize);
  // Metrics are 26.6 fixed point, so shifting by 6 drops the fraction: an ascender of 1472 gives
  // 23 pixels.
  return int(impl_->face->size->metrics.ascender >> 6);
}

namespace {

// The kerning between two glyphs, in 26.6 units (0 where the face has none).
long kerning(FT_Face face, FT_UInt previous, FT_UInt index) {
  // Index 0 means no previous glyph (the first character) or a character the face lacks; both give
  // no kerning.
  if (!previous || !index || !FT_HAS_KERNING(face)) return 0;
  FT_Vector kern;
  FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern);
  return kern.x;
}

}  // namespace

float Font::measure(std::string_view text, int pixelSize) {
  impl_->setSize(pixelSize);
  FT_Face face = impl_->face;
  long pen = 0;
  FT_UInt previous = 0;
  // Each byte is looked up as its own character code, so multi-byte UTF-8 sequences are not
  // combined.
  for (unsigned char ch : text) {
    const FT_UInt index = FT_Get_Char_Index(face, ch);
    pen += kerning(face, previous, index);
    // A glyph that fails to load adds no advance but still becomes the previous glyph for kerning.
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) pen += face->glyph->advance.x;
    previous = index;
  }
  // Converts 26.6 units to pixels: a pen of 640 gives 10.0.
  return float(pen) / 64.0f;
}

float Font::draw(Plane& plane, std::string_view text, float x, int baselineY, int pixelSize, float value,
                 bool wrapX) {
  impl_->setSize(pixelSize);
  FT_Face face = impl_->face;
  // The start is kept in 26.6 units: x = 12.3 gives 787.
  long pen = pmath::lround(x * 64.0f);
  FT_UInt previous = 0;
  for (unsigned char ch : text) {
    const FT_UInt index = FT_Get_Char_Index(face, ch);
    pen += kerning(face, previous, index);
    previous = index;
    // previous is updated before this check, so a glyph that fails to render is skipped without
    // advancing the pen yet still kerns against the next one.
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // The sub-pixel part of the pen is floored away; bitmap_left shifts the bitmap from the pen.
    const int left = int(std::floor(float(pen) / 64.0f)) + slot->bitmap_left;
    // bitmap_top counts upward from the baseline, so it is subtracted on the y-down plane.
    const int top = baselineY - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const int y = top + int(row);
      if (y < 0 || y >= plane.height) continue;
      for (unsigned col = 0; col < bitmap.width; ++col) {
        const int px = wrapX ? wrapIndex(left + int(col), plane.width) : left + int(col);
        if (px < 0 || px >= plane.width) continue;
        // pitch is the byte stride of a bitmap row; a byte of 128 with value 0.5 gives about
        // 0.251.
        const float c = bitmap.buffer[row * unsigned(bitmap.pitch) + col] / 255.0f * value;
        float& dst = plane.at(px, y);
        // Combining by maximum keeps overlapping glyphs from brightening each other.
        if (c > dst) dst = c;
      }
    }
    pen += slot->advance.x;
  }
  return float(pen) / 64.0f;
}

float Font::drawCentred(Plane& plane, std::string_view text, int baselineY, int pixelSize, float value) {
  // The text starts at half the leftover width: plane 320, text 100 pixels wide, x = 110. No
  // wrapping is used.
  return draw(plane, text, (plane.width - measure(text, pixelSize)) / 2, baselineY, pixelSize, value);
}

}  // namespace marovel::forge
