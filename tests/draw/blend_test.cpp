// The viewport blends against their byte-at-a-time reference, and the saturated pixel add.
#include "draw/blend.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace marovel::draw {
namespace {

using core::FrameBuffer;
using core::kBandBytes;
using core::kBandOffsetPixels;
using core::kBandPixels;
using core::kFrameBytes;
using core::kFramePixels;
using core::kFrameWidth;
using core::SimdForm;

std::unique_ptr<FrameBuffer> filledFrame(std::uint32_t value) {
  auto frame = std::make_unique<FrameBuffer>();
  for (auto& p : frame->pixels) p = value;
  return frame;
}

struct BlendCase {
  std::uint32_t factor;
  std::uint8_t source, band, expected;
};

class BlendViewportCase : public ::testing::TestWithParam<BlendCase> {};

// Multiplying the byte by 0x01010101 copies it into all four bytes of each pixel, so every byte of
// the band starts equal to c.band.
TEST_P(BlendViewportCase, MixesEveryByteOfTheBand) {
  const BlendCase c = GetParam();
  auto frame = filledFrame(0x01010101u * c.band);
  std::vector<std::uint8_t> source(kBandBytes, c.source);
  blendViewport(source.data(), *frame, c.factor);
  // A stride of 997 samples the band without touching every byte, and it can step past the end, so
  // the last byte is checked on its own afterwards.
  for (std::size_t k = 0; k < kBandBytes; k += 997)
    ASSERT_EQ(frame->bandBytes()[k], c.expected) << "byte " << k;
  EXPECT_EQ(frame->bandBytes()[kBandBytes - 1], c.expected);
}

// The expected bytes agree with (source·factor + band·(256 − factor)) >> 8; for example factor 255
// with source 255 and band 0 gives 65025 >> 8 = 254, and factor 128 with 200 and 100 gives 150.
INSTANTIATE_TEST_SUITE_P(Factors, BlendViewportCase,
                         ::testing::Values(BlendCase{0, 255, 17, 17}, BlendCase{0, 0, 200, 200},
                                           BlendCase{255, 255, 0, 254}, BlendCase{255, 0, 255, 0},
                                           BlendCase{128, 200, 100, 150}, BlendCase{128, 100, 200, 150},
                                           BlendCase{256, 37, 200, 37}));

// Rows before kBandOffsetPixels and after the band must keep the marker value. The band's first
// pixel must change, which shows the blend actually ran.
TEST(BlendViewport, NeverWritesOutsideTheBand) {
  auto frame = filledFrame(0x11223344u);
  std::vector<std::uint8_t> source(kBandBytes, 0xEE);
  blendViewport(source.data(), *frame, 200);
  for (std::size_t i = 0; i < kBandOffsetPixels; ++i) ASSERT_EQ(frame->pixels[i], 0x11223344u);
  for (std::size_t i = kBandOffsetPixels + kBandPixels; i < kFramePixels; ++i)
    ASSERT_EQ(frame->pixels[i], 0x11223344u);
  EXPECT_NE(frame->band()[0], 0x11223344u);
}

// The vector form against the byte-at-a-time reference, over varied bytes and every factor
// shape callers use, plus out-of-range factors where only the low bits of the sum survive.
TEST(BlendViewport, FastFormMatchesReferenceByteForByte) {
  std::vector<std::uint8_t> source(kBandBytes);
  auto a = std::make_unique<FrameBuffer>();
  auto b = std::make_unique<FrameBuffer>();
  std::uint32_t x = 12345;
  // One linear congruential stream supplies both inputs. Source bytes take its top byte, and frame
  // pixels take whole words.
  for (auto& s : source) s = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  for (std::size_t i = 0; i < kFramePixels; ++i) a->pixels[i] = (x = x * 1103515245u + 12345u);
  for (std::uint32_t factor : {0u, 1u, 31u, 127u, 128u, 129u, 250u, 255u, 256u, 300u, 70000u, 0xFFFFFFFFu}) {
    for (SimdForm path : {SimdForm::kReference, SimdForm::kSse2, SimdForm::kAvx2}) {
      // Each form starts from a fresh copy of a, and b is reset to a as well, so both sides blend
      // identical input.
      auto fast = std::make_unique<FrameBuffer>(*a);
      *b = *a;
      blendViewportWith(path, source.data(), *fast, factor);
      blendViewportReference(source.data(), *b, factor);
      ASSERT_EQ(std::memcmp(fast->pixels, b->pixels, kFrameBytes), 0)
          << "factor " << factor << " path " << static_cast<int>(path);
    }
    *b = *a;
    // The dispatching blendViewport is checked too. It writes into a, so each later factor starts
    // from the previous blend's output, which varies the frame contents across iterations.
    blendViewport(source.data(), *a, factor);
    blendViewportReference(source.data(), *b, factor);
    ASSERT_EQ(std::memcmp(a->pixels, b->pixels, kFrameBytes), 0) << "factor " << factor;
  }
}

// Blending over a background byte gives what filling the band with it and blending gives, and
// leaves the rows outside the band alone.
TEST(BlendViewport, OverABackgroundEqualsFillThenBlend) {
  std::vector<std::uint8_t> source(kBandBytes);
  std::uint32_t x = 777;
  for (auto& s : source) s = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  for (std::uint8_t background : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{128}, std::uint8_t{255}}) {
    for (std::uint32_t factor : {0u, 1u, 4u, 128u, 252u, 255u, 256u, 70000u}) {
      auto plain = filledFrame(0x5A5A5A5Au);
      // The reference side first fills only the band with the background byte in all four byte
      // lanes, then blends. The 0x5A marker outside the band must survive on both sides.
      core::fillPixels(plain->band(), kBandPixels, background * 0x01010101u);
      blendViewportReference(source.data(), *plain, factor);
      for (core::SimdForm form : {core::SimdForm::kReference, core::SimdForm::kSse2, core::SimdForm::kAvx2}) {
        auto over = filledFrame(0x5A5A5A5Au);
        blendViewportOverWith(form, source.data(), *over, factor, background);
        ASSERT_EQ(std::memcmp(over->pixels, plain->pixels, kFrameBytes), 0)
            << "factor " << factor << " background " << int{background} << " form " << static_cast<int>(form);
      }
    }
  }
}

// The test case holds the starting pixel, the amount added to each colour byte, and the pixel
// expected afterwards.
struct SaturateCase {
  std::uint32_t pixel, amount, expected;
};

class AddPixelSaturatedCase : public ::testing::TestWithParam<SaturateCase> {};

TEST_P(AddPixelSaturatedCase, ClampsColourBytesAndKeepsSpare) {
  const SaturateCase c = GetParam();
  auto frame = filledFrame(0);
  // The pixel is addressed as row 100, column 7. The test then checks that its right-hand
  // neighbour at column 8 is still 0, so nothing spills into it.
  frame->pixels[100 * kFrameWidth + 7] = c.pixel;
  addPixelSaturated(*frame, 7, 100, c.amount);
  EXPECT_EQ(frame->pixels[100 * kFrameWidth + 7], c.expected);
  EXPECT_EQ(frame->pixels[100 * kFrameWidth + 8], 0u);
}

// Each of the three low colour bytes clamps at 255 on its own, while the top byte passes through
// unchanged. For example, adding 1000 to 0x00010203 saturates all three colour bytes.
INSTANTIATE_TEST_SUITE_P(
    Amounts, AddPixelSaturatedCase,
    ::testing::Values(SaturateCase{0x00646464u, 200, 0x00FFFFFFu},  // 100 + 200 stores 255, not 44
                      SaturateCase{0xAB102030u, 16, 0xAB203040u},   // spare byte untouched
                      SaturateCase{0x7F00FF10u, 0, 0x7F00FF10u},
                      SaturateCase{0x00010203u, 1000, 0x00FFFFFFu}));

}  // namespace
}  // namespace marovel::draw
