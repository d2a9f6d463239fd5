// scroll.cpp: wrapped reads of the scrolling byte images.
#include "scenes/scroll.hpp"

#include <algorithm>
#include <cstring>

namespace marovel::scenes {

namespace {
// offset modulo size, in 0 .. size - 1 (size > 0).
std::size_t wrapOffset(std::int64_t offset, std::size_t size) {
  const auto s = static_cast<std::int64_t>(size);
  std::int64_t m = offset % s;
  // C++ % keeps the offset's sign, so a negative remainder is moved up by one size: offset -3 with
  // size 10 gives -3, then 7.
  if (m < 0) m += s;
  return static_cast<std::size_t>(m);
}
}  // namespace

void copyWrapped(std::span<const std::uint8_t> image, std::int64_t offset, std::size_t count,
                 std::uint8_t* out) {
  if (image.empty()) {
    std::memset(out, 0, count);
    return;
  }
  std::size_t at = wrapOffset(offset, image.size());
  while (count > 0) {
    // Each run stops at the image's end and the next starts at 0, so a count longer than the image
    // loops through it several times.
    const std::size_t run = std::min(count, image.size() - at);
    std::memcpy(out, image.data() + at, run);
    out += run;
    count -= run;
    at = 0;
  }
}

const std::uint8_t* wrappedBytes(std::span<const std::uint8_t> image, std::int64_t offset, std::size_t count,
                                 std::uint8_t* scratch) {
  if (!image.empty()) {
    const std::size_t at = wrapOffset(offset, image.size());
    // A pointer only when all count bytes fit before the end; otherwise, and for an empty image,
    // scratch gets the copy.
    if (count <= image.size() - at) return image.data() + at;
  }
  copyWrapped(image, offset, count, scratch);
  return scratch;
}

}  // namespace marovel::scenes
