// The box filter's values, rectangle and in-place smear.
#include "draw/blur.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "core/frame_buffer.hpp"

namespace marovel::draw {
namespace {

using core::FrameBuffer;

// Allocates the frame on the heap and sets every 32-bit pixel to one value, so the spare byte is
// filled along with blue, green and red.
std::unique_ptr<FrameBuffer> filledFrame(std::uint32_t value) {
  auto frame = std::make_unique<FrameBuffer>();
  for (auto& p : frame->pixels) p = value;
  return frame;
}

struct UniformCase {
  std::uint8_t value;
  std::uint8_t expected;
};

class BlurUniform : public ::testing::TestWithParam<UniformCase> {};

TEST_P(BlurUniform, NineNeighboursOverEightClamped) {
  const UniformCase& c = GetParam();
  // Multiplying by 0x010101 copies the byte into blue, green and red (200 gives 0xC8C8C8), and
  // 0x42 goes in the spare byte.
  const std::uint32_t grey = 0x42000000u | c.value * 0x010101u;
  auto src = filledFrame(grey);
  auto dst = filledFrame(0x99000000u);
  // Every case's expected value matches nine equal neighbours summed, divided by 8 and clamped:
  // 200 gives 1800 / 8 = 225, 8 gives 72 / 8 = 9, and 255 gives 286, which clamps to 255.
  blurRect(640, 8, 312, 117, 388, src->pixels, dst->pixels);
  // The spare byte is expected to be the destination's 0x99, not the source's 0x42, so the filter
  // keeps the destination's spare byte.
  EXPECT_EQ(dst->pixels[350 * 640 + 60], 0x99000000u | c.expected * 0x010101u);
}

INSTANTIATE_TEST_SUITE_P(Values, BlurUniform,
                         ::testing::Values(UniformCase{200, 225}, UniformCase{255, 255}, UniformCase{0, 0},
                                           UniformCase{8, 9}));

TEST(Blur, InPlaceChangesExactlyItsRectangle) {
  auto frame = filledFrame(0x80646464u);
  blurRect(640, 8, 312, 117, 388, frame->pixels, frame->pixels);
  for (int y = 0; y < core::kFrameHeight; ++y)
    for (int x = 0; x < core::kFrameWidth; ++x) {
      const std::uint32_t p = frame->pixels[y * 640 + x];
      // The pixels that change form a smaller rectangle than the one passed in; every pixel
      // outside it must keep its value exactly.
      const bool inside = x >= 11 && x <= 110 && y >= 316 && y <= 384;
      if (inside)
        ASSERT_NE(p, 0x80646464u) << "x " << x << " y " << y;
      else
        ASSERT_EQ(p, 0x80646464u) << "x " << x << " y " << y;
      // The filter leaves the spare byte at 0x80 on every pixel, inside the rectangle as well.
      ASSERT_EQ(p >> 24, 0x80u);
    }
}

// In place, replaced pixels feed later sums: a bright dot smears right and down.
TEST(Blur, InPlaceCarriesBrightnessRightAndDown) {
  // The same single white dot goes into two frames: one is blurred into a separate output and the
  // other onto itself.
  auto separate = filledFrame(0);
  separate->pixels[330 * 640 + 20] = 0x00FFFFFFu;
  auto inPlace = filledFrame(0);
  inPlace->pixels[330 * 640 + 20] = 0x00FFFFFFu;
  auto out = filledFrame(0);
  blurRect(640, 8, 312, 117, 388, separate->pixels, out->pixels);
  blurRect(640, 8, 312, 117, 388, inPlace->pixels, inPlace->pixels);
  EXPECT_EQ(out->pixels[329 * 640 + 19] & 0xFF, 31u);  // 255 / 8
  // With separate buffers, light spreads only one pixel from the dot, so pixels two columns right
  // or three rows down stay black.
  EXPECT_EQ(out->pixels[330 * 640 + 22], 0u);
  EXPECT_EQ(out->pixels[333 * 640 + 20], 0u);
  EXPECT_EQ(inPlace->pixels[329 * 640 + 19] & 0xFF, 31u);
  // In place, the rewritten pixels feed the sums that come after them, so these same pixels become
  // lit.
  EXPECT_NE(inPlace->pixels[330 * 640 + 22], 0u);
  EXPECT_NE(inPlace->pixels[333 * 640 + 20], 0u);
  EXPECT_EQ(inPlace->pixels[328 * 640 + 40], 0u);  // rows above the dot stay dark
}

struct RejectCase {
  std::int32_t x0, y0, x1, y1;
};

class BlurRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(BlurRejects, SmallRectanglesTouchNoMemory) {
  const RejectCase& c = GetParam();
  // Null buffers make the test crash if blurRect reads or writes pixels for these rectangles: 9
  // wide, 7 tall, or with x0 past x1.
  blurRect(640, c.x0, c.y0, c.x1, c.y1, nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Rectangles, BlurRejects,
                         ::testing::Values(RejectCase{8, 312, 17, 388}, RejectCase{8, 312, 117, 319},
                                           RejectCase{100, 300, 0, 400}));

}  // namespace
}  // namespace marovel::draw
