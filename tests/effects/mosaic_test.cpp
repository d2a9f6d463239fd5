// Block means and the mosaic's block grid.
#include "effects/mosaic.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "core/frame_buffer.hpp"

namespace marovel::effects {
namespace {

using core::FrameBuffer;

// A 640x360 source whose colour bytes vary from pixel to pixel (and whose spare bytes are junk).
std::vector<std::uint32_t> patternImage() {
  std::vector<std::uint32_t> image(core::kBandPixels);
  for (std::uint32_t k = 0; k < image.size(); ++k) {
    const std::uint32_t x = k % 640, y = k / 640;
    image[k] = ((x * 13 + y) & 0xFF) << 16 | ((x + y * 7) & 0xFF) << 8 | ((x * y) & 0xFF) | 0x5A000000u;
  }
  return image;
}

std::unique_ptr<FrameBuffer> filledFrame(std::uint32_t value) {
  auto frame = std::make_unique<FrameBuffer>();
  for (auto& p : frame->pixels) p = value;
  return frame;
}

// Mean colour of one rectangle of an image with the given row stride, summed the long way.
std::uint32_t meanColour(const std::vector<std::uint32_t>& image, int stride, int x0, int y0, int w, int h) {
  std::uint64_t sum[3] = {0, 0, 0};
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      for (int c = 0; c < 3; ++c) sum[c] += (image[y * stride + x] >> (8 * c)) & 0xFF;
  const std::uint64_t n = static_cast<std::uint64_t>(w) * h;
  return static_cast<std::uint32_t>((sum[2] / n) << 16 | (sum[1] / n) << 8 | (sum[0] / n));
}

TEST(AverageBlock, TruncatesEachChannelMean) {
  const std::uint32_t pixels[4] = {0x00010203u, 0x00020304u, 0xFF000000u, 0x00000001u};
  const BlockColour c = averageBlock(2, 0, 0, 2, 2, pixels);
  EXPECT_EQ(c.blue, (3u + 4 + 0 + 1) / 4);
  EXPECT_EQ(c.green, (2u + 3) / 4);
  EXPECT_EQ(c.red, (1u + 2) / 4);
}

TEST(AverageBlock, ZeroSizedBlockReadsNothing) {
  const BlockColour c = averageBlock(640, 0, 0, 0, 5, nullptr);
  EXPECT_EQ(c.blue + c.green + c.red, 0u);
}

TEST(Mosaic, BlockSizeOneCopiesColoursAndKeepsSpareBytes) {
  const auto src = patternImage();
  auto frame = filledFrame(0xC3000000u);
  drawMosaic(640, 360, 1, 1, 0, 0, src.data(), frame->band());
  for (std::size_t k = 0; k < core::kBandPixels; ++k)
    ASSERT_EQ(frame->band()[k], (src[k] & 0x00FFFFFFu) | 0xC3000000u) << k;
}

struct GridCase {
  std::uint32_t w, h, bw, bh;
  std::vector<int> columnWidths;
  std::vector<int> rowHeights;
};

class MosaicGrid : public ::testing::TestWithParam<GridCase> {};

// Each expected block is one colour, the mean of its source block; every block edge shows.
TEST_P(MosaicGrid, PaintsEachBlockWithItsMean) {
  const GridCase& c = GetParam();
  const auto src = patternImage();
  auto frame = filledFrame(0x11000000u);
  drawMosaic(c.w, c.h, c.bw, c.bh, 0, 0, src.data(), frame->band());
  EXPECT_EQ(std::accumulate(c.columnWidths.begin(), c.columnWidths.end(), 0u), c.w);
  EXPECT_EQ(std::accumulate(c.rowHeights.begin(), c.rowHeights.end(), 0u), c.h);
  int y0 = 0;
  for (int bh : c.rowHeights) {
    int x0 = 0;
    for (int bw : c.columnWidths) {
      const std::uint32_t expected = meanColour(src, static_cast<int>(c.w), x0, y0, bw, bh) | 0x11000000u;
      for (int y = y0; y < y0 + bh; ++y)
        for (int x = x0; x < x0 + bw; ++x)
          ASSERT_EQ(frame->band()[y * 640 + x], expected) << "x " << x << " y " << y;
      x0 += bw;
    }
    y0 += bh;
  }
}

std::vector<int> repeat(int count, int value, std::vector<int> tail = {}) {
  std::vector<int> v(count, value);
  v.insert(v.end(), tail.begin(), tail.end());
  return v;
}

INSTANTIATE_TEST_SUITE_P(Sizes, MosaicGrid,
                         ::testing::Values(
                             // 33: 19 columns of 33 and one of 13; 10 rows of 33 and one of 30.
                             GridCase{640, 360, 33, 33, repeat(19, 33, {13}), repeat(10, 33, {30})},
                             GridCase{640, 360, 9, 9, repeat(71, 9, {1}), repeat(40, 9)},
                             GridCase{640, 360, 64, 5, repeat(10, 64), repeat(72, 5)},
                             // A block larger than the area covers it whole.
                             GridCase{640, 360, 1000, 1000, {640}, {360}},
                             GridCase{100, 50, 33, 1000, repeat(3, 33, {1}), {50}}));

TEST(Mosaic, WritesAtTheDestinationOffset) {
  const auto src = patternImage();
  auto frame = filledFrame(0x77000000u);
  drawMosaic(64, 32, 8, 8, 100, 80, src.data(), frame->pixels);
  for (int y = 0; y < core::kFrameHeight; ++y)
    for (int x = 0; x < core::kFrameWidth; ++x) {
      const bool inside = x >= 100 && x < 164 && y >= 80 && y < 112;
      if (!inside) {
        ASSERT_EQ(frame->pixels[y * 640 + x], 0x77000000u);
      }
    }
  // The source is read with its own stride (64 here), not the frame's.
  std::vector<std::uint32_t> narrow(src.begin(), src.begin() + 64 * 32);
  std::uint64_t sum = 0;
  for (int k = 0; k < 64; ++k) sum += narrow[(k / 8) * 64 + k % 8] & 0xFF;
  EXPECT_EQ(frame->pixels[80 * 640 + 100] & 0xFF, sum / 64);
}

struct SizeCase {
  std::uint32_t w, h, bw, bh;
};

class MosaicFastForm : public ::testing::TestWithParam<SizeCase> {};

// The row-summing fast forms (AVX2 where the processor has it, SSE2) give the same bytes as the
// block-by-block plain form.
TEST_P(MosaicFastForm, MatchesThePlainForm) {
  const SizeCase& c = GetParam();
  auto source = std::make_unique<FrameBuffer>();
  std::uint32_t seed = 99;
  for (auto& p : source->pixels) p = seed = seed * 1664525u + 1013904223u;
  auto plain = filledFrame(0x12345678u);
  drawMosaicReference(c.w, c.h, c.bw, c.bh, 0, 0, source->pixels, plain->pixels);
  for (core::SimdForm form : {core::SimdForm::kSse2, core::SimdForm::kAvx2}) {
    auto fast = filledFrame(0x12345678u);
    drawMosaicWith(form, c.w, c.h, c.bw, c.bh, 0, 0, source->pixels, fast->pixels);
    ASSERT_EQ(std::memcmp(fast->pixels, plain->pixels, core::kFrameBytes), 0) << static_cast<int>(form);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, MosaicFastForm,
    ::testing::Values(SizeCase{640, 360, 1, 1}, SizeCase{640, 360, 9, 9}, SizeCase{640, 360, 33, 33},
                      SizeCase{640, 420, 33, 33}, SizeCase{640, 360, 65, 65}, SizeCase{640, 360, 256, 256},
                      SizeCase{640, 360, 257, 257}, SizeCase{37, 50, 4, 7}, SizeCase{101, 3, 1000, 2},
                      SizeCase{640, 480, 640, 480}, SizeCase{640, 360, 2, 2}, SizeCase{640, 360, 3, 3},
                      SizeCase{640, 360, 1, 5}, SizeCase{640, 360, 5, 1}, SizeCase{640, 256, 640, 256},
                      SizeCase{640, 420, 7, 256}, SizeCase{17, 9, 1, 1}, SizeCase{23, 30, 6, 4},
                      SizeCase{3, 5, 2, 2}, SizeCase{640, 360, 1u << 24, 256}));

// The multiplication gives the quotient for every divisor up to 2^18 at the sums where it could
// slip: just below and at each multiple near the top of the range, and the largest sum.
TEST(Mosaic, MeanDivisorGivesTheQuotient) {
  for (std::uint32_t d = 1; d <= (1u << 18); ++d) {
    const MeanDivisor m = meanDivisor(d);
    for (std::uint32_t k : {1u, 2u, 127u, 254u, 255u}) {
      ASSERT_EQ(meanOf(k * d - 1, m), (k * d - 1) / d) << d;
      ASSERT_EQ(meanOf(k * d, m), k) << d;
    }
    ASSERT_EQ(meanOf(0, m), 0u);
  }
}

TEST(Mosaic, ZeroBlockSizeTouchesNothing) {
  drawMosaic(640, 360, 0, 9, 0, 0, nullptr, nullptr);
  drawMosaic(640, 360, 9, 0, 0, 0, nullptr, nullptr);
}

}  // namespace
}  // namespace marovel::effects
