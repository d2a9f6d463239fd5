// scroll.hpp: reading the scrolling byte images of scenes A and F at linear byte offsets.
// The images are addressed by a linear offset that grows with the clock; an offset past the end
// of an image (or before its start) is taken modulo the image's size, so the scroll never stops
// and no read leaves the image. An empty image reads as zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace marovel::scenes {

// Copies count bytes of image from the linear offset on into out, wrapping past the image's end
// (zeros for an empty image).
void copyWrapped(std::span<const std::uint8_t> image, std::int64_t offset, std::size_t count,
                 std::uint8_t* out);

// The count bytes copyWrapped would copy, without the copy where it can: a pointer into the image
// when they lie in one run of it, otherwise scratch (count bytes) filled by copyWrapped.
const std::uint8_t* wrappedBytes(std::span<const std::uint8_t> image, std::int64_t offset, std::size_t count,
                                 std::uint8_t* scratch);

}  // namespace marovel::scenes
