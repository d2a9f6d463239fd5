// icon.hpp: the program's icon, drawn from the show's own imagery: one of scene A's gears, lit
// green as the landscape's bump pass lights it, on a clear background. Drawn afresh at every size
// (no scaling), so small sizes stay crisp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace marovel::forge {

// Straight (not premultiplied) RGBA, rows top to bottom.
struct RgbaImage {
  int size = 0;
  std::vector<std::uint8_t> rgba;
};

// The sizes the icon is written in: the hicolor theme's, the favicon's and the Windows icon's.
inline constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

RgbaImage drawIcon(int size);

// Writes into dir: marovel-<size>.png for every size, marovel.ico (16, 32, 48 and 256 pixels, as
// PNG entries) and marovel-icon.inc, the 64-pixel icon as 0xAARRGGBB values for a C++ array.
// Throws std::runtime_error naming the file that cannot be written.
void writeIcons(const std::string& dir);

}  // namespace marovel::forge
