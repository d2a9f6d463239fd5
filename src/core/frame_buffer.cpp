// frame_buffer.cpp: clearing, filling and copying runs of pixels.
#include "core/frame_buffer.hpp"

#include <cstring>

namespace marovel::core {

// The zero-count check keeps memset from being called for an empty run, so destination is never
// touched when count is 0.
void clearPixels(std::uint32_t* destination, std::size_t count) {
  if (count != 0) std::memset(destination, 0, count * sizeof(std::uint32_t));
}

// A plain loop because memset writes one repeated byte, and a pixel value need not have four equal
// bytes.
void fillPixels(std::uint32_t* destination, std::size_t count, std::uint32_t value) {
  for (std::size_t i = 0; i < count; ++i) destination[i] = value;
}

// Same empty-run guard as clearPixels; memcpy relies on the ranges not overlapping.
void copyPixels(const std::uint32_t* source, std::uint32_t* destination, std::size_t count) {
  if (count != 0) std::memcpy(destination, source, count * sizeof(std::uint32_t));
}

}  // namespace marovel::core
