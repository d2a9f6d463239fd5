// The capture clock, the frame-rate parser and the WAV layout.
#include "app/native/capture_output.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace marovel::app {
namespace {

// The expected numerator and denominator are checked only on rows marked valid, so refused rows
// carry zeros.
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

// 5000 is refused while 60000/1001 is accepted, so the upper limit does not apply to the numerator
// alone. Decimals, signs, trailing characters, zero and a zero denominator are all refused.
INSTANTIATE_TEST_SUITE_P(Table, FrameRateText,
                         ::testing::Values(RateCase{"60", true, 60, 1}, RateCase{"10", true, 10, 1},
                                           RateCase{"60000/1001", true, 60000, 1001},
                                           RateCase{"0", false, 0, 0}, RateCase{"60/0", false, 0, 0},
                                           RateCase{"-5", false, 0, 0}, RateCase{"59.94", false, 0, 0},
                                           RateCase{"60x", false, 0, 0}, RateCase{"", false, 0, 0},
                                           RateCase{"5000", false, 0, 0}));

// The time of frame n is n * 1000 * den / num, rounded down. Frame 3 at 60 fps gives 3000 / 60 =
// 50, frame 60 at 60000/1001 gives 60 * 1000 * 1001 / 60000 = 1001, and frame 14746 at 60 fps
// gives 14746000 / 60 = 245766.67, which floors to 245766.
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

// Four 16-bit samples make 8 data bytes after the 44-byte header. The RIFF size is therefore 36 +
// 8 = 44, and the data chunk size at byte 40 is 8.
TEST(WavWriter, WritesA44ByteHeaderAndLittleEndianSamples) {
  const std::string path = ::testing::TempDir() + "/capture_test.wav";
  ASSERT_TRUE(writeWav(path, {1, -1, 0x1234, -32768}, 44100));
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 44u + 8u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(bytes[4], 44u);  // RIFF size: 36 + data
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  // Only the three low bytes of the little-endian rate field are read, and they hold all of 44100.
  EXPECT_EQ(bytes[24] | bytes[25] << 8 | bytes[26] << 16, 44100);
  EXPECT_EQ(bytes[40], 8u);
  const std::vector<unsigned char> samples(bytes.begin() + 44, bytes.end());
  // Each sample is stored low byte first: -1 becomes ff ff, 0x1234 becomes 34 12 and -32768
  // becomes 00 80.
  EXPECT_EQ(samples, (std::vector<unsigned char>{1, 0, 0xff, 0xff, 0x34, 0x12, 0x00, 0x80}));
  std::remove(path.c_str());
}

// A folder sink names frames with six zero-padded digits starting at 000000. A /dev/null output
// gives a sink that accepts writes and finishes without a folder.
TEST(FrameSinks, PngFolderNumbersFramesAndNullSinkTakesAnything) {
  const std::string dir = ::testing::TempDir() + "/capture_png_test";
  std::filesystem::remove_all(dir);
  std::string error;
  auto sink = openFrameSink({dir, {60, 1}, false, 1, ""}, error);
  ASSERT_TRUE(sink) << error;
  auto frame = std::make_unique<core::FrameBuffer>();
  ASSERT_TRUE(sink->write(*frame));
  ASSERT_TRUE(sink->write(*frame));
  EXPECT_TRUE(sink->finish());
  EXPECT_TRUE(std::filesystem::exists(dir + "/000000.png"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/000001.png"));
  std::filesystem::remove_all(dir);

  auto null = openFrameSink({"/dev/null", {60, 1}, false, 1, ""}, error);
  ASSERT_TRUE(null);
  EXPECT_TRUE(null->write(*frame));
  EXPECT_TRUE(null->finish());
}

// A frame whose every pixel differs from its neighbours in all three colours and the spare byte.
std::unique_ptr<core::FrameBuffer> patternedFrame() {
  // Each pixel is its index times a fixed odd constant, wrapping in 32 bits, then XORed with the
  // index.
  auto frame = std::make_unique<core::FrameBuffer>();
  for (std::size_t i = 0; i < core::kFramePixels; ++i)
    frame->pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) ^ static_cast<std::uint32_t>(i);
  return frame;
}

class CaptureScale : public ::testing::TestWithParam<int> {};

// Output pixel (x, y) must equal source pixel (x / scale, y / scale). At scale 3, output (5, 4)
// comes from source (1, 1).
TEST_P(CaptureScale, EveryPixelBecomesAWholeBlock) {
  const int scale = GetParam();
  const auto frame = patternedFrame();
  const std::size_t width = static_cast<std::size_t>(core::kFrameWidth * scale);
  // One guard pixel past the end shows that nothing is written beyond the picture.
  std::vector<std::uint32_t> out(core::kFramePixels * static_cast<std::size_t>(scale * scale) + 1, 0xDEADBEEF);
  enlargeFrame(*frame, scale, out.data());
  for (std::size_t y = 0; y < static_cast<std::size_t>(core::kFrameHeight * scale); ++y)
    for (std::size_t x = 0; x < width; ++x)
      ASSERT_EQ(out[y * width + x], frame->pixels[(y / scale) * core::kFrameWidth + x / scale])
          << "scale " << scale << " at " << x << "," << y;
  // The guard still holds its fill value, so enlargeFrame wrote exactly kFramePixels * scale *
  // scale words.
  EXPECT_EQ(out.back(), 0xDEADBEEF);
}

TEST_P(CaptureScale, PngFramesAreTheExactEnlargement) {
  const int scale = GetParam();
  // A folder per scale: ctest runs the scales at the same time.
  const std::string dir = ::testing::TempDir() + "/capture_scale_test_" + std::to_string(scale);
  std::filesystem::remove_all(dir);
  std::string error;
  // The sink is opened with the scale under test, so the PNG must be the enlarged picture, not the
  // 1x frame.
  auto sink = openFrameSink({dir, {60, 1}, false, scale, ""}, error);
  ASSERT_TRUE(sink) << error;
  const auto frame = patternedFrame();
  ASSERT_TRUE(sink->write(*frame));
  ASSERT_TRUE(sink->finish());

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir + "/000000.png").c_str()));
  EXPECT_EQ(image.width, static_cast<png_uint_32>(core::kFrameWidth * scale));
  EXPECT_EQ(image.height, static_cast<png_uint_32>(core::kFrameHeight * scale));
  image.format = PNG_FORMAT_BGRA;
  // PNG_IMAGE_SIZE counts bytes, and each BGRA pixel is one 32-bit word, hence the division by 4.
  std::vector<std::uint32_t> read(PNG_IMAGE_SIZE(image) / 4);
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr));
  std::vector<std::uint32_t> expected(core::kFramePixels * static_cast<std::size_t>(scale * scale));
  enlargeFrame(*frame, scale, expected.data());
  for (std::uint32_t& pixel : expected) pixel |= 0xFF000000u;  // the PNG has no spare byte: alpha reads opaque
  // The decoded file is compared word for word with enlargeFrame's own output for the same frame,
  // opacity aside.
  EXPECT_EQ(read, expected);
  std::filesystem::remove_all(dir);
}

// Range excludes its end, so the + 1 brings kMaxCaptureScale itself into the suite.
INSTANTIATE_TEST_SUITE_P(Scales, CaptureScale, ::testing::Range(kMinCaptureScale, kMaxCaptureScale + 1));

TEST(CaptureScale, VideoSettingsFollowTheScale) {
  // has checks only the first occurrence of key. It is false when key is absent or is the last
  // argument, since no value follows it.
  const auto has = [](const std::vector<std::string>& args, const std::string& key, const std::string& value) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
      if (args[i] == key) return args[i + 1] == value;
    return false;
  };
  // At 1x the quick encode for looking at stays as it was; lossless stays lossless at any scale.
  EXPECT_TRUE(has(videoEncoderArgs(1, false, {60, 1}), "-crf", "18"));
  EXPECT_TRUE(has(videoEncoderArgs(4, true, {60, 1}), "-crf", "0"));
  EXPECT_TRUE(has(videoEncoderArgs(4, true, {60, 1}), "-pix_fmt", "yuv444p"));
  // Enlarged for upload: a key frame every second of video, whatever the rate.
  EXPECT_TRUE(has(videoEncoderArgs(3, false, {60, 1}), "-g", "60"));
  // The key-frame gap is the rate rounded up rather than down: 59.94 fps gives 60, and 0.5 fps
  // below still gives 1, never 0.
  EXPECT_TRUE(has(videoEncoderArgs(3, false, {60000, 1001}), "-g", "60"));
  EXPECT_TRUE(has(videoEncoderArgs(4, false, {10, 1}), "-g", "10"));
  EXPECT_TRUE(has(videoEncoderArgs(2, false, {1, 2}), "-g", "1"));
  // Without lossless, an enlarged video uses 4:2:0 chroma, while lossless uses yuv444p.
  EXPECT_TRUE(has(videoEncoderArgs(2, false, {60, 1}), "-pix_fmt", "yuv420p"));
}

TEST(CaptureScale, APngOutsideTheRangeIsRefusedNotWrittenPastItsRow) {
  const auto frame = patternedFrame();
  const std::string path = ::testing::TempDir() + "/capture_scale_refused.png";
  // Scale 0 and one past the maximum both fail before any file is created.
  EXPECT_FALSE(writePng(path, *frame, 0));
  EXPECT_FALSE(writePng(path, *frame, kMaxCaptureScale + 1));
  EXPECT_FALSE(std::filesystem::exists(path));
}

struct OutNameCase {
  // accepted says whether checkOutputName returns no problem. video says whether isVideoPath
  // treats the name as a video.
  const char* out;  // under a scratch folder that holds the folder "frames.d"
  bool accepted;
  bool video;
};

class CaptureOutName : public ::testing::TestWithParam<OutNameCase> {};

TEST_P(CaptureOutName, AVideoAFolderOrNothingElseWithTheChoicesNamed) {
  const std::filesystem::path scratch = std::filesystem::path(::testing::TempDir()) / "capture_out_name";
  std::filesystem::create_directories(scratch / "frames.d");
  const OutNameCase& c = GetParam();
  // Absolute names such as /dev/null are used as given; other names are placed under the scratch
  // folder.
  const std::string out = c.out[0] == '/' ? c.out : (scratch / c.out).string();
  const std::string problem = checkOutputName(out);
  EXPECT_EQ(problem.empty(), c.accepted) << out << ": " << problem;
  // Every refusal must name the path and offer both ways out: a video extension or a trailing
  // slash.
  if (!c.accepted) {
    EXPECT_NE(problem.find(out), std::string::npos) << problem;
    EXPECT_NE(problem.find(".mp4 or .mkv"), std::string::npos) << problem;
    EXPECT_NE(problem.find("end it with /"), std::string::npos) << problem;
  }
  EXPECT_EQ(isVideoPath(out), c.video) << out;
}

// .mp4 and .mkv in any letter case are videos. A trailing slash always means a folder, even after
// clip.mp4. A name with no extension is a folder even if it does not exist yet, and an existing
// folder is accepted whatever its extension. Any other extension without a slash is refused.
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
