// preview.hpp: PNG previews of the data set: every image as a picture, every mesh as a
// wireframe (the worlds from above, with their camera path), the status animation as a sheet of
// frames, and a contact sheet of them all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dataset.hpp"

namespace marovel::forge {

// An 8-bit RGB image.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// Writes an RGB image as PNG. Throws std::runtime_error naming the file on failure.
void writePng(const std::string& path, const RgbImage& image);

// The preview of one member (empty image when the member has none, e.g. the soundtrack).
RgbImage previewMember(const Member& member);

// Writes "<member>.png" for every member with a preview and "contact-sheet.png" into dir.
void writePreviews(const std::string& dir, const DataSet& set);

// A contact sheet: thumbnails of the previews in a grid.
RgbImage contactSheet(const DataSet& set);

}  // namespace marovel::forge
