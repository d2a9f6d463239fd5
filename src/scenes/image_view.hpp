// image_view.hpp: the scenes' view of loaded image blocks. The loaders pad every block to its
// layout size, so these checks only matter for a record that was never loaded (a test or bench
// fixture); a block shorter than its layout reads as a zero image of that layout instead of
// reading past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace marovel::scenes {

// The block a loaded image keeps: the file's bytes (at least its layout size; see assets/images).
using ImageBlock = std::vector<std::uint8_t>;

// The block's bytes as 32-bit pixels when it holds at least pixelCount pixels, otherwise an image
// of zeros (at most one band of pixels is ever asked for).
const std::uint32_t* pixelsOrBlack(const std::vector<std::uint8_t>& block, std::size_t pixelCount);

// The block's bytes when it holds at least byteCount bytes, otherwise a block of zeros of at least
// that size (at most one band of pixels is ever asked for).
const std::uint8_t* bytesOrBlack(const std::vector<std::uint8_t>& block, std::size_t byteCount);

}  // namespace marovel::scenes
