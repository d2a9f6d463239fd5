// The capture clock, the frame-rate parser and the WAV layout.
#include "app/native/capture_output.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace marovel::app {
namespace {

struct RateCase {
  const char* text;
  bool valid;
  std::uint32_t num, den;
};

class FrameRateText : public ::testing::TestWithParam<RateCase> {};

TEST_P(FrameRateText, ParsesWholeAndFractionalRatesOnly) {
  const RateCase& c = GetParam();
  const auto rate = parseFrameRate(c.text);
  ASSERT_EQ(rate.has_value(), c.valid) << c.text;
  if (c.valid) {
    EXPECT_EQ(rate->num, c.num);
    EXPECT_EQ(rate->den, c.den);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FrameRateText,
                         ::testing::Values(RateCase{"60", true, 60, 1}, RateCase{"10", true, 10, 1},
                                           RateCase{"60000/1001", true, 60000, 1001},
                                           RateCase{"0", false, 0, 0}, RateCase{"60/0", false, 0, 0},
                                           RateCase{"-5", false, 0, 0}, RateCase{"59.94", false, 0, 0},
                                           RateCase{"60x", false, 0, 0}, RateCase{"", false, 0, 0},
                                           RateCase{"5000", false, 0, 0}));

TEST(CaptureClock, FrameTimesAreFlooredMilliseconds) {
  EXPECT_EQ(frameTimeMs(0, {60, 1}), 0u);
  EXPECT_EQ(frameTimeMs(1, {60, 1}), 16u);
  EXPECT_EQ(frameTimeMs(3, {60, 1}), 50u);
  EXPECT_EQ(frameTimeMs(60, {60, 1}), 1000u);
  EXPECT_EQ(frameTimeMs(1, {60000, 1001}), 16u);  // 16.683
  EXPECT_EQ(frameTimeMs(60, {60000, 1001}), 1001u);
  // a whole presentation at 60 fps stays exact far past its length
  EXPECT_EQ(frameTimeMs(14746, {60, 1}), 245766u);
}

TEST(WavWriter, WritesA44ByteHeaderAndLittleEndianSamples) {
  const std::string path = ::testing::TempDir() + "/capture_test.wav";
  ASSERT_TRUE(writeWav(path, {1, -1, 0x1234, -32768}, 44100));
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 44u + 8u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(bytes[4], 44u);  // RIFF size: 36 + data
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(bytes[24] | bytes[25] << 8 | bytes[26] << 16, 44100);
  EXPECT_EQ(bytes[40], 8u);
  const std::vector<unsigned char> samples(bytes.begin() + 44, bytes.end());
  EXPECT_EQ(samples, (std::vector<unsigned char>{1, 0, 0xff, 0xff, 0x34, 0x12, 0x00, 0x80}));
  std::remove(path.c_str());
}

TEST(FrameSinks, PngFolderNumbersFramesAndNullSinkTakesAnything) {
  const std::string dir = ::testing::TempDir() + "/capture_png_test";
  std::filesystem::remove_all(dir);
  std::string error;
  auto sink = openFrameSink({dir, {60, 1}, false, ""}, error);
  ASSERT_TRUE(sink) << error;
  auto frame = std::make_unique<core::FrameBuffer>();
  ASSERT_TRUE(sink->write(*frame));
  ASSERT_TRUE(sink->write(*frame));
  EXPECT_TRUE(sink->finish());
  EXPECT_TRUE(std::filesystem::exists(dir + "/000000.png"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/000001.png"));
  std::filesystem::remove_all(dir);

  auto null = openFrameSink({"/dev/null", {60, 1}, false, ""}, error);
  ASSERT_TRUE(null);
  EXPECT_TRUE(null->write(*frame));
  EXPECT_TRUE(null->finish());
}

struct OutNameCase {
  const char* out;  // under a scratch folder that holds the folder "frames.d"
  bool accepted;
  bool video;
};

class CaptureOutName : public ::testing::TestWithParam<OutNameCase> {};

TEST_P(CaptureOutName, AVideoAFolderOrNothingElseWithTheChoicesNamed) {
  const std::filesystem::path scratch = std::filesystem::path(::testing::TempDir()) / "capture_out_name";
  std::filesystem::create_directories(scratch / "frames.d");
  const OutNameCase& c = GetParam();
  const std::string out = c.out[0] == '/' ? c.out : (scratch / c.out).string();
  const std::string problem = checkOutputName(out);
  EXPECT_EQ(problem.empty(), c.accepted) << out << ": " << problem;
  if (!c.accepted) {
    EXPECT_NE(problem.find(out), std::string::npos) << problem;
    EXPECT_NE(problem.find(".mp4 or .mkv"), std::string::npos) << problem;
    EXPECT_NE(problem.find("end it with /"), std::string::npos) << problem;
  }
  EXPECT_EQ(isVideoPath(out), c.video) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaptureOutName,
    ::testing::Values(OutNameCase{"clip.mp4", true, true}, OutNameCase{"clip.mkv", true, true},
                      OutNameCase{"CLIP.MP4", true, true}, OutNameCase{"/dev/null", true, false},
                      OutNameCase{"frames", true, false}, OutNameCase{"frames/", true, false},
                      OutNameCase{"out.xyz/", true, false}, OutNameCase{"clip.mp4/", true, false},
                      OutNameCase{"frames.d", true, false},  // an existing folder
                      OutNameCase{"out.xyz", false, false}, OutNameCase{"clip.avi", false, false},
                      OutNameCase{"frame.png", false, false}));

}  // namespace
}  // namespace marovel::app
