// frame_buffer.hpp: the one image geometry of the presentation.
// A FrameBuffer is 640x480 pixels of 4 bytes (blue, green, red, spare), rows top to bottom.
// Rows 60 to 419 form the viewport band that every scene draws into; band-sized images and
// byte planes share its geometry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace marovel::core {

inline constexpr int kFrameWidth = 640;
inline constexpr int kFrameHeight = 480;
inline constexpr int kBandTop = 60;                    // first row of the viewport band
inline constexpr int kBandRows = 360;                  // rows 60 to 419
inline constexpr int kBandEnd = kBandTop + kBandRows;  // 420, one past the last band row
inline constexpr std::size_t kRowBytes = kFrameWidth * 4;
inline constexpr std::size_t kFramePixels = kFrameWidth * kFrameHeight;   // 307,200
inline constexpr std::size_t kFrameBytes = kFramePixels * 4;              // 1,228,800
inline constexpr std::size_t kBandPixels = kFrameWidth * kBandRows;       // 230,400
inline constexpr std::size_t kBandBytes = kBandPixels * 4;                // 921,600
inline constexpr std::size_t kBandOffsetPixels = kFrameWidth * kBandTop;  // 38,400
inline constexpr std::size_t kBandOffsetBytes = kBandOffsetPixels * 4;    // 153,600
inline constexpr std::size_t kBytePlaneBytes = kBandPixels;               // 640x360 bytes

// 640x480 pixels; a pixel is the 32-bit value 0x00RRGGBB, stored little-endian so its bytes in
// memory are blue, green, red, spare. Byte access goes through bytes() (char access may alias).
struct FrameBuffer {
  alignas(64) std::uint32_t pixels[kFramePixels];

  std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(pixels); }
  const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(pixels); }
  std::uint32_t* band() { return pixels + kBandOffsetPixels; }
  const std::uint32_t* band() const { return pixels + kBandOffsetPixels; }
  std::uint8_t* bandBytes() { return bytes() + kBandOffsetBytes; }
  const std::uint8_t* bandBytes() const { return bytes() + kBandOffsetBytes; }
  std::uint32_t* row(int y) { return pixels + static_cast<std::size_t>(y) * kFrameWidth; }
};

static_assert(sizeof(FrameBuffer) == kFrameBytes);

// Sets count consecutive pixels to 0.
void clearPixels(std::uint32_t* destination, std::size_t count);

// Sets count consecutive pixels to value (0x00RRGGBB, spare byte included).
void fillPixels(std::uint32_t* destination, std::size_t count, std::uint32_t value);

// Copies count pixels from source to destination in ascending order; the ranges never overlap.
void copyPixels(const std::uint32_t* source, std::uint32_t* destination, std::size_t count);

}  // namespace marovel::core
