// Clearing, filling and copying runs of pixels, and the two multiplication tables.
#include "core/frame_buffer.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "core/tables.hpp"

namespace marovel::core {
namespace {

// copyPixels takes the source first and the destination second, as the next test shows, so this
// copy would run from pixels + 2 into pixels; with a count of 0 every call must leave all four
// pixels as they were, overlap or not.
TEST(PixelOperations, CountZeroChangesNothing) {
  std::uint32_t pixels[4] = {1, 2, 3, 4};
  clearPixels(pixels, 0);
  fillPixels(pixels, 0, 9);
  copyPixels(pixels + 2, pixels, 0);
  EXPECT_EQ(pixels[0], 1u);
  EXPECT_EQ(pixels[3], 4u);
}

// Each run sits between untouched 1s: index 0 and index 7 stay 1, 1 and 2 are cleared, 3 and 4 are
// filled and 5 and 6 are copied, so a write one past any count shows as a changed neighbour.
TEST(PixelOperations, ClearFillAndCopyTouchExactlyCountPixels) {
  std::uint32_t pixels[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  clearPixels(pixels + 1, 2);
  fillPixels(pixels + 3, 2, 0x00ABCDEFu);
  const std::uint32_t source[2] = {7, 8};
  copyPixels(source, pixels + 5, 2);
  const std::uint32_t expected[8] = {1, 0, 0, 0x00ABCDEFu, 0x00ABCDEFu, 7, 8, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pixels[i], expected[i]) << i;
}

struct TableCase {
  std::uint32_t i, j, expected;
};

// The expected values agree with i * j / 255 with the fraction dropped, for example 254 * 254 =
// 64516, / 255 = 253, and 128 * 128 = 16384, / 255 = 64; 255 leaves the other factor unchanged.
TEST(ShadeTable, CornerValues) {
  auto table = std::make_unique<ShadeTable>();
  buildShadeTable(*table);
  for (const TableCase c :
       {TableCase{255, 255, 255}, TableCase{254, 255, 254}, TableCase{1, 254, 0}, TableCase{128, 128, 64},
        TableCase{254, 254, 253}, TableCase{0, 77, 0}, TableCase{255, 77, 77}, TableCase{77, 0, 0}})
    EXPECT_EQ(table->at(c.i, c.j), c.expected) << c.i << "," << c.j;
  // Symmetry is sampled on a grid of every fifth i and every third j; ASSERT stops at the first
  // asymmetric pair.
  for (std::uint32_t i = 0; i < 256; i += 5)
    for (std::uint32_t j = 0; j < 256; j += 3) ASSERT_EQ(table->at(i, j), table->at(j, i));
  // The shared table must give what a freshly built one gives.
  EXPECT_EQ(sharedShadeTable().at(254, 254), 253);
}

// These values agree with (i * j) >> 8, for example 255 * 255 = 65025, >> 8 = 254, and 128 * 2 =
// 256, >> 8 = 1, which is why (255, 255) gives 254 here but 255 in the shade table.
TEST(MulTable, CornerValues) {
  auto table = std::make_unique<MulTable>();
  buildMulTable(*table);
  for (const TableCase c : {TableCase{255, 255, 254}, TableCase{255, 128, 127}, TableCase{128, 2, 1},
                            TableCase{255, 1, 0}, TableCase{0, 255, 0}})
    EXPECT_EQ(table->at(c.i, c.j), c.expected) << c.i << "," << c.j;
  EXPECT_EQ(sharedMulTable().at(255, 255), 254u);
}

}  // namespace
}  // namespace marovel::core
