// Scene G's backdrop: where the greeting strip's columns land in the two text bands, the masks in
// the work frame's spare bytes, and which parts of the frame are blended.
#include "effects/backdrop.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/tables.hpp"
#include "draw/sprites.hpp"

namespace marovel::effects {
namespace {

using core::FrameBuffer;

// Images whose every byte tells where it came from: greets sample (j, c) is (c * 5 + j) & 0xFF.
std::unique_ptr<BackdropImages> codedImages() {
  auto images = std::make_unique<BackdropImages>();
  images->back01.resize(core::kBandBytes);
  images->clouds.resize(core::kBandBytes);
  images->greets.resize(kGreetsBytes);
  for (std::size_t k = 0; k < core::kBandBytes; ++k) {
    images->back01[k] = static_cast<std::uint8_t>(k * 3);
    images->clouds[k] = static_cast<std::uint8_t>(k * 11 + 1);
  }
  for (int j = 0; j < kGreetsRows; ++j)
    for (int c = 0; c < kGreetsWidth; ++c)
      images->greets[j * kGreetsWidth + c] = static_cast<std::uint8_t>(c * 5 + j);
  return images;
}

std::uint8_t greets(const BackdropImages& images, int j, int column) {
  return images.greets[j * kGreetsWidth + (column & (kGreetsWidth - 1))];
}

std::uint8_t spareAt(const FrameBuffer& frame, int x, int y) {
  return frame.bytes()[(static_cast<std::size_t>(y) * 640 + x) * 4 + 3];
}

struct ScrollCase {
  std::int32_t scroll;
  int lowerOffset;  // lower band column x shows greets column x + lowerOffset
  int upperOffset;  // upper band column x shows greets column x + upperOffset
};

class BackdropScroll : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(BackdropScroll, MasksShowTheStripAtTheScrollPosition) {
  const ScrollCase& c = GetParam();
  const auto images = codedImages();
  auto frame = std::make_unique<FrameBuffer>();
  auto work = std::make_unique<FrameBuffer>();
  std::memset(frame->pixels, 0xEE, sizeof(frame->pixels));
  std::memset(work->pixels, 0xEE, sizeof(work->pixels));
  composeBackdrop(*images, *frame, *work, c.scroll);
  const core::ShadeTable& shade = core::sharedShadeTable();
  for (int y = core::kBandTop; y < core::kBandEnd; ++y)
    for (int x = 0; x < 640; ++x) {
      std::uint8_t alpha = 0;
      if (y >= 354 && y <= 385 && x <= 360) {
        alpha = shade.at(std::min(255, 360 - x), greets(*images, 385 - y, x + c.lowerOffset));
      } else if (y >= 258 && y <= 289 && x >= 480) {
        alpha = shade.at(x - 480, greets(*images, y - 258, x + c.upperOffset));
      }
      ASSERT_EQ(spareAt(*work, x, y), alpha) << "x " << x << " y " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Scrolls, BackdropScroll,
                         ::testing::Values(ScrollCase{-60, 0, -120}, ScrollCase{0, 60, -60},
                                           ScrollCase{-60 - 4096, 0, -120}, ScrollCase{1000, 1060, 940},
                                           ScrollCase{INT32_MIN, 60, -60}));

// The fast form against the plain one, byte for byte in both frames: random pictures and text
// (every mask value and every opacity meets every text byte), frames full of random bytes
// beforehand, and scrolls that put the strip's wrap at 4096 inside either band's row, at its
// first or last column, or nowhere.
struct FormCase {
  const char* name;
  std::int32_t scroll;
};

class BackdropForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(BackdropForms, FastFormGivesThePlainFormsBytes) {
  const FormCase& c = GetParam();
  auto images = std::make_unique<BackdropImages>();
  std::uint64_t state = static_cast<std::uint32_t>(c.scroll) * 2654435761ull + 1;
  const auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint8_t>(state >> 56);
  };
  images->back01.resize(core::kBandBytes);
  images->clouds.resize(core::kBandBytes);
  images->greets.resize(kGreetsBytes);
  for (auto& b : images->back01) b = next();
  for (auto& b : images->clouds) b = next();
  for (auto& b : images->greets) b = next() % 4 == 0 ? 255 : next();  // full-strength text too
  auto fastFrame = std::make_unique<FrameBuffer>(), fastWork = std::make_unique<FrameBuffer>();
  for (auto& p : fastFrame->pixels) p = next() * 16843009u;
  for (auto& p : fastWork->pixels) p = next() * 2654435761u;
  auto plainFrame = std::make_unique<FrameBuffer>(*fastFrame),
       plainWork = std::make_unique<FrameBuffer>(*fastWork);
  composeBackdropWith(core::SimdForm::kSse2, *images, *fastFrame, *fastWork, c.scroll);
  composeBackdropReference(*images, *plainFrame, *plainWork, c.scroll);
  EXPECT_EQ(std::memcmp(fastFrame->pixels, plainFrame->pixels, sizeof(fastFrame->pixels)), 0);
  EXPECT_EQ(std::memcmp(fastWork->pixels, plainWork->pixels, sizeof(fastWork->pixels)), 0);
  // The default form is the fast one.
  composeBackdrop(*images, *fastFrame, *fastWork, c.scroll);
  EXPECT_EQ(std::memcmp(fastWork->pixels, plainWork->pixels, sizeof(fastWork->pixels)), 0);
}

// The lower band reads strip columns from scroll + 60 (361 of them), the upper from scroll + 420
// (160 of them).
INSTANTIATE_TEST_SUITE_P(Scrolls, BackdropForms,
                         ::testing::Values(FormCase{"start", 0},
                                           FormCase{"lowerWrapsInside", 4096 - 60 - 200},
                                           FormCase{"lowerWrapsAtItsLastColumn", 4096 - 60 - 360},
                                           FormCase{"lowerEndsAtTheWrap", 4096 - 60 - 361},
                                           FormCase{"upperWrapsInside", 4096 - 420 - 77},
                                           FormCase{"upperStartsAtTheWrap", 4096 - 420},
                                           FormCase{"negative", -123457}, FormCase{"lowest", INT32_MIN},
                                           FormCase{"highest", INT32_MAX}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Backdrop, AtScrollMinus60TheBandsShowGreetsColumnsXAndXMinus120) {
  const auto images = codedImages();
  auto frame = std::make_unique<FrameBuffer>();
  auto work = std::make_unique<FrameBuffer>();
  composeBackdrop(*images, *frame, *work, -60);
  EXPECT_EQ(spareAt(*work, 0, 385), greets(*images, 0, 0));  // opaque: the sample itself
  EXPECT_EQ(spareAt(*work, 105, 385), greets(*images, 0, 105));
  EXPECT_EQ(spareAt(*work, 50, 360), greets(*images, 25, 50));
  // Column 480 of the upper band is greets column 360, but fully transparent there.
  EXPECT_EQ(spareAt(*work, 480, 258), 0);
  EXPECT_EQ(spareAt(*work, 639, 258), core::sharedShadeTable().at(159, greets(*images, 0, 639 - 120)));
}

TEST(Backdrop, BlendsOnlyTheTwoTextRectangles) {
  const auto images = codedImages();
  auto frame = std::make_unique<FrameBuffer>();
  auto work = std::make_unique<FrameBuffer>();
  std::memset(frame->pixels, 0x5C, sizeof(frame->pixels));
  composeBackdrop(*images, *frame, *work, 123);

  // The work band holds the clouds' colours.
  for (std::size_t k = 0; k < core::kBandPixels; ++k)
    for (int b = 0; b < 3; ++b) ASSERT_EQ(work->bandBytes()[4 * k + b], images->clouds[4 * k + b]);

  // The expected frame: the picture, then the two reference blends.
  auto expected = std::make_unique<FrameBuffer>();
  std::memset(expected->pixels, 0x5C, sizeof(expected->pixels));
  std::memcpy(expected->bandBytes(), images->back01.data(), core::kBandBytes);
  draw::blendAlphaRectReference(*expected, *work, 0, 354, 350, 32);
  draw::blendAlphaRectReference(*expected, *work, 490, 258, 150, 32);
  ASSERT_EQ(std::memcmp(expected->pixels, frame->pixels, core::kFrameBytes), 0);
}

TEST(Backdrop, MissingFilesGiveFullSizeBlocks) {
  archive::ArchiveSystem files;
  BackdropImages images;
  loadBackdropImages(files, images);
  EXPECT_EQ(images.back01.size(), core::kBandBytes);
  EXPECT_EQ(images.clouds.size(), core::kBandBytes);
  EXPECT_EQ(images.greets.size(), kGreetsBytes);
}

TEST(Backdrop, UnloadedImagesLeaveTheFramesAlone) {
  const BackdropImages empty;
  auto frame = std::make_unique<FrameBuffer>();
  auto work = std::make_unique<FrameBuffer>();
  std::memset(frame->pixels, 0x21, sizeof(frame->pixels));
  std::memset(work->pixels, 0x21, sizeof(work->pixels));
  composeBackdrop(empty, *frame, *work, 0);
  EXPECT_EQ(frame->pixels[200 * 640], 0x21212121u);
  EXPECT_EQ(work->pixels[200 * 640], 0x21212121u);
}

}  // namespace
}  // namespace marovel::effects
