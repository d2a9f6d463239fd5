// blur.hpp: the in-place-capable 3x3 box filter that softens the level meter.
#pragma once

#include <cstdint>

namespace marovel::draw {

// Replaces columns x0+3 .. x1-7 of rows y0+4 .. y1-4 (stride w) by the sum of their 3x3
// neighbourhood over 8, clamped at 255, left to right and top to bottom. src and dst may be the
// same image: then the filter reads pixels it has already replaced, which smears brightness right
// and down. Rectangles narrower than 10 columns (x1 - x0 < 10) are rejected and touch nothing;
// when y1 - y0 < 8 there is no row to filter.
void blurRect(std::uint32_t w, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
              const std::uint32_t* src, std::uint32_t* dst);

}  // namespace marovel::draw
