// frame_hash.hpp: SHA-256 of a frame's picture, as the browser's verify mode logs it.
// The hash covers the 640x480 picture as RGB bytes: three bytes per pixel, red first, rows top to
// bottom; exactly the pixels a PNG frame of `marovel --capture DIR` holds, so a native capture
// and a browser run of the same excerpt can be compared hash for hash.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/frame_buffer.hpp"

namespace marovel::app {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 fed piece by piece.
class Sha256 {
 public:
  Sha256();
  void update(const std::uint8_t* data, std::size_t size);
  Sha256Digest finish();

 private:
  void block(const std::uint8_t* p);
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t totalBytes_ = 0;
};

// The digest as 64 lower-case hex digits.
std::string toHex(const Sha256Digest& digest);

// SHA-256 of the frame's RGB bytes (see the banner), in hex.
std::string frameRgbSha256(const core::FrameBuffer& frame);

}  // namespace marovel::app
