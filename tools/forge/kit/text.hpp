// text.hpp: text set with FreeType from the DejaVu fonts (fonts-dejavu-core). Glyph coverage is
// drawn into float planes; no other outside artwork is used.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "raster.hpp"

namespace marovel::forge {

// Where the DejaVu fonts live on Debian and Ubuntu.
inline constexpr const char* kFontDirectory = "/usr/share/fonts/truetype/dejavu";

// The faces the pictures are lettered in: the bold face for titles, names and the large
// lettering, the condensed bold face for the status panel's small message.
inline constexpr const char* kBoldFace = "DejaVuSans-Bold.ttf";
inline constexpr const char* kCondensedBoldFace = "DejaVuSansCondensed-Bold.ttf";

// One font face at a chosen pixel size. Throws std::runtime_error naming the file when the font
// cannot be opened.
class Font {
 public:
  // fileName is relative to kFontDirectory, e.g. "DejaVuSans-Bold.ttf".
  explicit Font(const std::string& fileName);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Advance width in pixels of text at pixelSize (kerning included).
  float measure(std::string_view text, int pixelSize);

  // Draws text with its baseline at y, starting at x; coverage scaled by `value` is combined with
  // what the plane holds by maximum. With wrapX the columns wrap around the plane's width.
  // Returns the pen position after the last glyph.
  float draw(Plane& plane, std::string_view text, float x, int baselineY, int pixelSize, float value = 1.0f,
             bool wrapX = false);

  // Draws text centred across the plane's width, with its baseline at y.
  float drawCentred(Plane& plane, std::string_view text, int baselineY, int pixelSize, float value = 1.0f);

  // Ascender of the face at pixelSize, in pixels.
  int ascender(int pixelSize);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace marovel::forge
