// window_icon.hpp: the icon the window shows, drawn by forge at build time (the same picture the
// desktop entry and the page use), compiled into the program.
#pragma once

#include <cstdint>

namespace marovel::app {

struct WindowIcon {
  const std::uint32_t* pixels;  // 0xAARRGGBB, rows top to bottom
  int size;                     // width and height in pixels
};

WindowIcon windowIcon();

}  // namespace marovel::app
