// The forged pictures: headers and layouts, the status animation's packing, tiling where images
// wrap, the areas the scenes draw over kept dark, the scrolling images changing along the way and
// the plate's texture steep enough to show its relief.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "forge_fixture.hpp"
#include "status_animation.hpp"

namespace marovel::forge {
namespace {

struct TgaCase {
  const char* name;
  int width, height;
  bool grey;
};

class TgaHeader : public ::testing::TestWithParam<TgaCase> {};

TEST_P(TgaHeader, DescribesAnUncompressedImageWithTheFirstRowOnTop) {
  const TgaCase& c = GetParam();
  const std::vector<std::uint8_t> b = testing::builtMember(c.name);
  ASSERT_GE(b.size(), 18u);
  EXPECT_EQ(b[0], 0);  // no identification field
  EXPECT_EQ(b[1], 0);  // no colour map
  EXPECT_EQ(b[2], c.grey ? 3 : 2);
  EXPECT_EQ(b[12] | b[13] << 8, c.width);
  EXPECT_EQ(b[14] | b[15] << 8, c.height);
  EXPECT_EQ(b[16], c.grey ? 8 : 32);
  EXPECT_TRUE(b[17] & 0x20);
  EXPECT_EQ(b.size(), 18u + std::size_t(c.width) * c.height * (c.grey ? 1 : 4));
}

INSTANTIATE_TEST_SUITE_P(Forge, TgaHeader,
                         ::testing::Values(TgaCase{"sphereb.tga", 256, 256, false},
                                           TgaCase{"back01.tga", 640, 360, false},
                                           TgaCase{"clouds.tga", 640, 360, false},
                                           TgaCase{"greets.tga", 4096, 32, true},
                                           TgaCase{"flare128.tga", 128, 128, false}));

// The example cell of the panel format: bytes F0 8F 12 hold pixel 2n (blue 15, green 0, red 8)
// and pixel 2n + 1 (blue 15, green 1, red 2); the first stored row is the panel's bottom row.
TEST(StatusAnimation, PacksTwoPixelsIntoThreeBytesBottomRowFirst) {
  MooFrame frame{};
  frame.rgb[59][0][0] = 8;
  frame.rgb[59][0][2] = 15;
  frame.rgb[59][1][0] = 2;
  frame.rgb[59][1][1] = 1;
  frame.rgb[59][1][2] = 15;
  frame.rgb[0][77][1] = 15;  // green of the top row's last pixel: the frame's last byte
  std::vector<std::uint8_t> out;
  packMooFrame(frame, out);
  ASSERT_EQ(out.size(), kMooFrameBytes);
  EXPECT_EQ(out[0], 0xF0);
  EXPECT_EQ(out[1], 0x8F);
  EXPECT_EQ(out[2], 0x12);
  EXPECT_EQ(out[kMooFrameBytes - 1], 0xF0);
}

TEST(StatusAnimation, ChangesAtEveryCueAndMoves) {
  const std::vector<std::uint8_t> moo = testing::builtMember("moo.dat");
  ASSERT_EQ(moo.size(), kMooBytes);
  auto frame = [&](int f) {
    return std::vector<std::uint8_t>(moo.begin() + f * kMooFrameBytes,
                                     moo.begin() + (f + 1) * kMooFrameBytes);
  };
  for (int f = 1; f < kMooFrames; f += 97) EXPECT_NE(frame(f), frame(f + 1)) << f;
}

// Mean brightness (0..255) of a 32-bit image's rectangle, x0..x1 and y0..y1 inclusive.
double meanBrightness(const std::vector<std::uint8_t>& image, std::size_t offset, int x0, int y0, int x1,
                      int y1) {
  double sum = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const std::uint8_t* p = image.data() + offset + (std::size_t(y) * 640 + x) * 4;
      sum += (p[0] + p[1] + p[2]) / 3.0;
    }
  return sum / ((x1 - x0 + 1) * (y1 - y0 + 1));
}

struct CalmCase {
  const char* name;
  std::size_t offset;
  int x0, y0, x1, y1;  // band coordinates
  double limit;
};

class CalmArea : public ::testing::TestWithParam<CalmCase> {};

TEST_P(CalmArea, StaysDarkWhereTheScenesDrawOver) {
  const CalmCase& c = GetParam();
  const std::vector<std::uint8_t> image = testing::builtMember(c.name);
  ASSERT_GE(image.size(), c.offset + 921600);
  EXPECT_LT(meanBrightness(image, c.offset, c.x0, c.y0, c.x1, c.y1), c.limit) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Forge, CalmArea,
    ::testing::Values(
        // The status panel (frame x 400..555, y 100..219) in every still picture.
        CalmCase{"marovel2.32", 0, 400, 40, 555, 159, 40}, CalmCase{"hatter3.32", 0, 400, 40, 555, 159, 25},
        CalmCase{"back01.tga", 18, 400, 40, 555, 159, 40},
        // Scene C's window and meter.
        CalmCase{"hatter3.32", 0, 10, 10, 380, 240, 20}, CalmCase{"hatter3.32", 0, 10, 255, 111, 322, 20},
        // Scene G's text bands, object rectangle and the flare swarm around (210, 210).
        CalmCase{"back01.tga", 18, 0, 294, 360, 325, 25}, CalmCase{"back01.tga", 18, 480, 198, 639, 229, 40},
        CalmCase{"back01.tga", 18, 350, 198, 489, 325, 40},
        CalmCase{"back01.tga", 18, 150, 90, 270, 210, 40}));

// Strips that scroll sideways wrap from column 4095 to column 0 of the next row: their two ends
// must meet without a seam. The step across the ends is held to the strip's usual step from one
// column to the next, taken at 63 places across its width (one place alone may fall on a flat
// or on a busy stretch).
TEST(ScrollingStrips, TileAcrossTheirWidth) {
  for (const char* name : {"fm1gb.raw", "mrvl1gb.raw", "bumptex.raw", "greets.tga"}) {
    const std::vector<std::uint8_t> strip = testing::builtMember(name);
    const std::size_t offset = std::string_view(name) == "greets.tga" ? 18 : 0;
    const int rows = int((strip.size() - offset) / 4096);
    double seam = 0, inside = 0;
    for (int y = 0; y < rows; ++y) {
      const std::uint8_t* row = strip.data() + offset + std::size_t(y) * 4096;
      seam += std::abs(int(row[4095]) - int(row[0]));
      for (int c = 64; c < 4096; c += 64) inside += std::abs(int(row[c]) - int(row[c - 1])) / 63.0;
    }
    EXPECT_LT(seam, inside * 1.5 + rows * 2.0) << name;
  }
}


// What a viewer sees of a scrolling image at one scroll position: the 640 x 360 window the scene
// reads there, as the mean of each 10 x 10 block (a 64 x 36 thumbnail). `row` and `step` give the
// image's row length and how the window moves: along the columns (step 1 per unit) or the rows.
struct Window {
  const char* name;
  int row;             // bytes per image row
  int rowOffset;       // first image row the scene reads
  int columnOffset;    // first column at scroll 0
  int direction;       // +1: the window moves right through the image, -1: left, 0: down the rows
};

std::vector<double> thumbnail(const std::vector<std::uint8_t>& image, const Window& w, int scroll) {
  std::vector<double> blocks(64 * 36, 0.0);
  const auto size = static_cast<std::int64_t>(image.size());
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 640; ++x) {
      std::int64_t at = w.direction == 0
                            ? (std::int64_t(y) + scroll) * w.row + x
                            : std::int64_t(y + w.rowOffset) * w.row + w.columnOffset + x + w.direction * scroll;
      at = ((at % size) + size) % size;
      blocks[(y / 10) * 64 + x / 10] += image[std::size_t(at)] / 100.0;
    }
  return blocks;
}

class ScrollingImage : public ::testing::TestWithParam<Window> {};

// The opening scene scrolls each image 400 units in 8 seconds over about 3,070 units: every window
// differs clearly from the one 400 units before it (mean block difference at least 6 of 255), so
// no 8-second stretch of the landscape repeats the one before.
TEST_P(ScrollingImage, ChangesEveryEightSecondsOfTheOpeningScroll) {
  const Window& w = GetParam();
  const std::vector<std::uint8_t> image = testing::builtMember(w.name);
  ASSERT_FALSE(image.empty()) << w.name;
  double least = 1e30;
  int leastAt = 0;
  for (int scroll = 0; scroll + 400 <= 3070; scroll += 200) {
    const std::vector<double> a = thumbnail(image, w, scroll), b = thumbnail(image, w, scroll + 400);
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::fabs(a[i] - b[i]);
    if (sum / double(a.size()) < least) {
      least = sum / double(a.size());
      leastAt = scroll;
    }
  }
  EXPECT_GE(least, 6.0) << w.name << " at scroll " << leastAt;
}

INSTANTIATE_TEST_SUITE_P(Forge, ScrollingImage,
                         ::testing::Values(Window{"mrvl1gb.raw", 4096, 0, 0, 1},
                                           Window{"fm1gb.raw", 4096, 38, 3456, -1},
                                           Window{"lapp.raw", 640, 0, 0, 0}),
                         [](const auto& info) {
                           const std::string n = info.param.name;
                           return n.substr(0, n.find('.'));
                         });

// The plate's relief shows only where its texture changes steeply: across the window the closing
// flight's plate reads, at least one position in twenty steps by 40 or more over 8 columns, and
// the texture spans nearly its whole range.
TEST(PlateTexture, HasSteepEdgesForTheReliefToCatch) {
  const std::vector<std::uint8_t> texture = testing::builtMember("bumptex.raw");
  ASSERT_GE(texture.size(), 4096u * 362);
  std::size_t steep = 0, count = 0;
  int low = 255, high = 0;
  for (int y = 2; y < 362; ++y)
    for (int x = 1024; x + 8 < 3712; ++x) {
      const int a = texture[std::size_t(y) * 4096 + x], b = texture[std::size_t(y) * 4096 + x + 8];
      steep += std::abs(a - b) >= 40;
      ++count;
      low = std::min(low, a);
      high = std::max(high, a);
    }
  EXPECT_GE(double(steep) / double(count), 0.05);
  EXPECT_LE(low, 16);
  EXPECT_GE(high, 240);
}

}  // namespace
}  // namespace marovel::forge
