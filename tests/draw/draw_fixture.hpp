// draw_fixture.hpp: fresh frames, depth buffers and the ShadeTable for the drawing tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "core/clip.hpp"
#include "core/frame_buffer.hpp"
#include "core/tables.hpp"

namespace marovel::draw::testing {

// A black frame on the heap (1.2 MB is too big for the stack).
inline std::unique_ptr<core::FrameBuffer> blackFrame() {
  auto frame = std::make_unique<core::FrameBuffer>();
  std::memset(frame->pixels, 0, sizeof(frame->pixels));
  return frame;
}

inline std::unique_ptr<core::DepthBuffer> depthBuffer(std::uint32_t value) {
  auto depth = std::make_unique<core::DepthBuffer>();
  core::clearDepthBuffer(*depth, value);
  return depth;
}

inline const core::ShadeTable& shadeTable() {
  static const std::unique_ptr<core::ShadeTable> table = [] {
    auto t = std::make_unique<core::ShadeTable>();
    core::buildShadeTable(*t);
    return t;
  }();
  return *table;
}

// Byte c (0 blue, 1 green, 2 red, 3 spare) of pixel (x, y).
inline std::uint8_t byteAt(const core::FrameBuffer& frame, int x, int y, int c) {
  return frame.bytes()[(static_cast<std::size_t>(y) * core::kFrameWidth + x) * 4 + c];
}

// Pixels whose blue, green or red byte is not 0.
inline int litPixels(const core::FrameBuffer& frame) {
  int n = 0;
  for (std::uint32_t p : frame.pixels) n += (p & 0x00FFFFFFu) != 0;
  return n;
}

// Pixels whose spare byte is not 0.
inline int litSpares(const core::FrameBuffer& frame) {
  int n = 0;
  for (std::uint32_t p : frame.pixels) n += (p >> 24) != 0;
  return n;
}

inline bool sameFrames(const core::FrameBuffer& a, const core::FrameBuffer& b) {
  return std::memcmp(a.pixels, b.pixels, sizeof(a.pixels)) == 0;
}

// A small deterministic generator for the fast-against-plain comparisons.
struct TestRandom {
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  }
  std::int32_t range(std::int32_t lo, std::int32_t hi) {
    const std::uint64_t width = static_cast<std::uint64_t>(std::int64_t{hi} - lo + 1);
    return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(next() % width));
  }
};

}  // namespace marovel::draw::testing

// The 3D renderers' tests draw through the same helpers.
namespace marovel::engine3d {
namespace testing = draw::testing;
}  // namespace marovel::engine3d
