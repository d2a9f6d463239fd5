// image_view.cpp: image blocks with a zero stand-in for a block shorter than its layout.
#include "scenes/image_view.hpp"

#include "core/frame_buffer.hpp"

namespace marovel::scenes {

namespace {
// One band of zero pixels, the largest image a scene reads.
alignas(64) const std::uint32_t kBlackBand[core::kBandPixels] = {};
}  // namespace

const std::uint32_t* pixelsOrBlack(const std::vector<std::uint8_t>& block, std::size_t pixelCount) {
  if (pixelCount <= core::kBandPixels && block.size() < pixelCount * 4) return kBlackBand;
  return reinterpret_cast<const std::uint32_t*>(block.data());
}

const std::uint8_t* bytesOrBlack(const std::vector<std::uint8_t>& block, std::size_t byteCount) {
  if (byteCount <= core::kBandBytes && block.size() < byteCount)
    return reinterpret_cast<const std::uint8_t*>(kBlackBand);
  return block.data();
}

}  // namespace marovel::scenes
