// The browser's verify mode, run natively: for the same excerpt it hands over exactly the frames
// `marovel --capture DIR` writes as PNG files, in the same order and with the same pixels, so the
// hashes the page logs can be compared with a native capture. Bad page parameters are refused.
#include "app/frame_verify.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/frame_hash.hpp"
#include "app/native/capture.hpp"
#include "capture/forged_data_run.hpp"

namespace marovel::app {
namespace {

namespace fs = std::filesystem;

// SHA-256 of a PNG frame's RGB pixels; empty when the file cannot be read as a 640x480 picture.
std::string pngRgbSha256(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.string().c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (image.width != core::kFrameWidth || image.height != core::kFrameHeight ||
      !png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  Sha256 sha;
  sha.update(rgb.data(), rgb.size());
  return toHex(sha.finish());
}

using FrameVerify = ForgedDataRun;

struct Excerpt {
  const char* name;
  std::uint32_t fps;
  int fromOrder, toOrder;
};

class FrameVerifyExcerpt : public FrameVerify, public ::testing::WithParamInterface<Excerpt> {};

TEST_P(FrameVerifyExcerpt, HandsOverTheCapturesPngFramesOneForOne) {
  const Excerpt& e = GetParam();
  CaptureOptions capture;
  capture.out = (scratch_ / e.name).string();
  capture.rate = {e.fps, 1};
  capture.fromOrder = e.fromOrder;
  capture.toOrder = e.toOrder;
  capture.progress = false;
  ASSERT_EQ(runCapture(capture), 0);

  std::vector<std::string> hashes;
  std::vector<std::uint32_t> orders;
  std::uint64_t frames = 0;
  const VerifyOptions verify{{e.fps, 1}, e.fromOrder, e.toOrder};
  ASSERT_EQ(runFrameVerify(
                verify,
                [&](std::uint64_t n, const core::FrameBuffer& picture, std::uint32_t order) {
                  EXPECT_EQ(n, hashes.size());
                  hashes.push_back(frameRgbSha256(picture));
                  orders.push_back(order);
                },
                &frames),
            0);
  ASSERT_EQ(frames, hashes.size());
  ASSERT_GT(frames, 0u);

  std::uint64_t pngs = 0;
  for (const auto& entry : fs::directory_iterator(scratch_ / e.name))
    pngs += entry.path().extension() == ".png";
  ASSERT_EQ(pngs, frames);
  for (std::uint64_t n = 0; n < frames; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(n));
    EXPECT_EQ(pngRgbSha256(scratch_ / e.name / name), hashes[n]) << "frame " << n;
  }
  const auto lowest = static_cast<std::uint32_t>(e.fromOrder < 0 ? 0 : e.fromOrder);
  EXPECT_EQ(orders.front(), lowest);
  for (std::uint32_t order : orders) EXPECT_LE(order, static_cast<std::uint32_t>(e.toOrder));
}

// Scene E's first order, its crossfade from black included. (Each excerpt renders the whole song
// twice; the browser tests cover scene G.)
INSTANTIATE_TEST_SUITE_P(Excerpts, FrameVerifyExcerpt, ::testing::Values(Excerpt{"scene_e", 4, 20, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

struct OptionCase {
  VerifyOptions options;
  const char* problem;  // the start of the refusal, or "" when accepted
};

class VerifyOptionCheck : public ::testing::TestWithParam<OptionCase> {};

TEST_P(VerifyOptionCheck, NamesThePageParameterThatIsWrong) {
  const OptionCase& c = GetParam();
  const std::string problem = checkVerifyOptions(c.options);
  if (*c.problem == '\0')
    EXPECT_EQ(problem, "");
  else
    EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Table, VerifyOptionCheck,
    ::testing::Values(OptionCase{{{10, 1}, -1, -1}, ""}, OptionCase{{{10, 1}, 20, 21}, ""},
                      OptionCase{{{0, 1}, -1, -1}, "fps"}, OptionCase{{{10, 0}, -1, -1}, "fps"},
                      OptionCase{{{10, 1}, 32, -1}, "from-order"},
                      OptionCase{{{10, 1}, -2, -1}, "from-order"}, OptionCase{{{10, 1}, 0, 40}, "to-order"},
                      OptionCase{{{10, 1}, 21, 20}, "to-order"}));

TEST_F(FrameVerify, RefusedOptionsRunNothing) {
  bool called = false;
  EXPECT_EQ(runFrameVerify({{10, 1}, 5, 4},
                           [&](std::uint64_t, const core::FrameBuffer&, std::uint32_t) { called = true; }),
            1);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace marovel::app
