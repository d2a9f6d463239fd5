// Capture runs through the real start-up and main loop on the forged data: two captures of the
// same excerpt are identical file for file, the loading frames and the sound's lead-in agree, the
// sound lasts exactly to the end of the fade-out, the whole song ends through the quit path, bad
// options are refused and a missing ffmpeg is explained.
#include "app/native/capture.hpp"
#include "capture/forged_data_run.hpp"
#include "test_paths.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace marovel::app {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kSampleRate = 44100;
constexpr std::uint32_t kFadeMs = 1250;

using CaptureRun = ForgedDataRun;

std::vector<char> readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t orderOf(std::uint32_t position) { return position & 0xFFFFu; }

TEST_F(CaptureRun, SameExcerptTwiceGivesIdenticalFramesAndSound) {
  CaptureOptions o;
  o.rate = {12, 1};
  o.fromOrder = 12;
  o.toOrder = 12;
  o.progress = false;
  CaptureReport first, second;
  o.out = (scratch_ / "a").string();
  ASSERT_EQ(runCapture(o, &first), 0);
  o.out = (scratch_ / "b").string();
  ASSERT_EQ(runCapture(o, &second), 0);

  EXPECT_GT(first.frames, 12u * 5);  // an order lasts several seconds
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.loadingFrames, 0u);
  EXPECT_GT(first.startMs, 0u);
  EXPECT_EQ(first.firstPosition, 12u);  // order 12, row 0 on the very first frame
  EXPECT_EQ(orderOf(first.lastPosition), 12u);

  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(scratch_ / "a")) {
    const fs::path twin = scratch_ / "b" / entry.path().filename();
    ASSERT_TRUE(fs::exists(twin)) << twin;
    EXPECT_TRUE(readAll(entry.path()) == readAll(twin)) << entry.path().filename();
    ++files;
  }
  EXPECT_EQ(files, first.frames + 1);  // the frames and audio.wav
}

TEST_F(CaptureRun, LoadingFramesComeFirstAndTheSoundWaitsForThem) {
  CaptureOptions o;
  o.rate = {4, 1};
  o.toOrder = 0;
  o.loading = true;
  o.progress = false;
  o.out = (scratch_ / "loading").string();
  CaptureReport report;
  ASSERT_EQ(runCapture(o, &report), 0);
  // 29 loading-bar frames, the black frame, and the 1.5 s pause at 4 frames a second.
  EXPECT_EQ(report.loadingFrames, 29u + 1u + 6u);
  EXPECT_EQ(report.startMs, 0u);
  EXPECT_EQ(report.firstPosition, 0u);

  const std::vector<char> wav = readAll(scratch_ / "loading" / "audio.wav");
  ASSERT_GT(wav.size(), 44u);
  const std::uint64_t frames = (wav.size() - 44) / 4;
  EXPECT_EQ(frames, report.soundFrames);
  // Lead-in: exactly the loading frames' length of silence.
  const std::uint64_t leadIn = report.loadingFrames * kSampleRate / 4;
  const std::uint64_t mainFrames = report.frames - report.loadingFrames;
  // The quit pass reads the time of frame mainFrames; the fade-out lasts 1.25 s from there.
  const std::uint64_t quitMs = frameTimeMs(mainFrames, o.rate);
  EXPECT_EQ(frames, leadIn + (quitMs + kFadeMs) * kSampleRate / 1000);
  bool silentLeadIn = true, soundAfter = false;
  for (std::uint64_t i = 44; i < 44 + 4 * leadIn; ++i) silentLeadIn &= wav[i] == 0;
  for (std::uint64_t i = 44 + 4 * leadIn; i < wav.size() && !soundAfter; ++i) soundAfter = wav[i] != 0;
  EXPECT_TRUE(silentLeadIn);
  EXPECT_TRUE(soundAfter);
  EXPECT_TRUE(fs::exists(scratch_ / "loading" / "000000.png"));
}

// CI runs this one under the sanitizers at a higher rate (MAROVEL_CAPTURE_TEST_FPS=10).
TEST_F(CaptureRun, WholeSongEndsThroughTheQuitPathAfterOrder31) {
  CaptureOptions o;
  o.rate = {2, 1};
  if (const char* fps = std::getenv("MAROVEL_CAPTURE_TEST_FPS"))
    o.rate = {static_cast<std::uint32_t>(std::atoi(fps)), 1};
  ASSERT_GT(o.rate.num, 0u);
  o.out = "/dev/null";
  o.progress = false;
  CaptureReport report;
  ASSERT_EQ(runCapture(o, &report), 0);
  EXPECT_EQ(report.firstPosition, 0u);
  EXPECT_EQ(orderOf(report.lastPosition), 31u);
  EXPECT_GT(report.frames, o.rate.num * 32u * 5u);  // 32 orders of several seconds each
  EXPECT_EQ(report.soundFrames, 0u);                // nothing is written to /dev/null
}

TEST_F(CaptureRun, VideoHasPictureAndSoundStreams) {
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  CaptureOptions o;
  o.rate = {10, 1};
  o.fromOrder = 31;
  o.toOrder = 31;
  o.progress = false;
  o.out = (scratch_ / "end.mp4").string();
  CaptureReport report;
  ASSERT_EQ(runCapture(o, &report), 0);
  ASSERT_TRUE(fs::exists(o.out));
  EXPECT_FALSE(fs::exists(o.out + ".audio.wav"));
  EXPECT_FALSE(fs::exists(o.out + ".video.mp4"));
  const std::string probe =
      "ffprobe -v error -show_entries stream=codec_type,nb_frames -of csv=p=0 '" + o.out + "'";
  std::FILE* pipe = ::popen(probe.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256];
  std::string streams;
  while (std::fgets(line, sizeof line, pipe)) streams += line;
  ::pclose(pipe);
  EXPECT_NE(streams.find("video," + std::to_string(report.frames)), std::string::npos) << streams;
  EXPECT_NE(streams.find("audio"), std::string::npos) << streams;
}

TEST_F(CaptureRun, AnInterruptedCaptureFinishesWhatItWroteAndFails) {
  CaptureOptions o;
  o.rate = {4, 1};
  o.progress = false;
  o.out = (scratch_ / "cut").string();
  // Once the first frame is on disk the capture is in its main loop: a termination request then
  // goes through the quit path.
  std::atomic<bool> finished{false};
  std::thread stopper([&] {
    while (!fs::exists(scratch_ / "cut" / "000001.png")) {
      if (finished) return;  // the capture failed before its main loop; the checks below say so
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(::getpid(), SIGTERM);
  });
  CaptureReport report;
  ::testing::internal::CaptureStderr();
  const int code = runCapture(o, &report);
  finished = true;
  const std::string said = ::testing::internal::GetCapturedStderr();
  stopper.join();
  EXPECT_EQ(code, 1);
  EXPECT_NE(said.find("interrupted"), std::string::npos) << said;
  EXPECT_GE(report.frames, 2u);
  EXPECT_LT(report.frames, 4u * 60);  // long before the song's end
  std::uint64_t pngs = 0;
  for (const auto& entry : fs::directory_iterator(scratch_ / "cut"))
    pngs += entry.path().extension() == ".png";
  EXPECT_EQ(pngs, report.frames);
  // The sound runs to the end of the fade-out after the last frame, as on a normal end.
  EXPECT_EQ(report.soundFrames, (frameTimeMs(report.frames, o.rate) + kFadeMs) * kSampleRate / 1000);
}

TEST_F(CaptureRun, MissingFfmpegIsExplainedWithThePngFolderAsTheWayOut) {
  const char* oldPath = std::getenv("PATH");
  const std::string saved = oldPath ? oldPath : "";
  ::setenv("PATH", scratch_.c_str(), 1);  // an empty folder: no ffmpeg anywhere
  CaptureOptions o;
  o.out = (scratch_ / "x.mp4").string();
  o.progress = false;
  ::testing::internal::CaptureStderr();
  const int code = runCapture(o);
  const std::string said = ::testing::internal::GetCapturedStderr();
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(code, 1);
  EXPECT_NE(said.find("ffmpeg was not found"), std::string::npos) << said;
  EXPECT_NE(said.find("PNG frames"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(o.out));
}

// The colour bytes of a frame's viewport band (the spare bytes hold scenes' masks).
std::vector<std::uint8_t> bandColours(const core::FrameBuffer& frame) {
  std::vector<std::uint8_t> colours(core::kBandPixels * 3);
  const std::uint8_t* b = frame.bandBytes();
  for (std::size_t i = 0; i < core::kBandPixels; ++i)
    for (std::size_t c = 0; c < 3; ++c) colours[3 * i + c] = b[4 * i + c];
  return colours;
}

std::uint64_t brightness(const std::vector<std::uint8_t>& colours) {
  std::uint64_t sum = 0;
  for (const std::uint8_t c : colours) sum += c;
  return sum;
}

std::uint64_t distance(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) sum += a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
  return sum;
}

// At 2 frames a second, frames are 500 ms apart and a row lasts about 120 ms: without passes
// between the frames, no pass would see rows 0 and 1 of order 28 (so the crossfade into scene G
// would blend a stale image of scene E) or rows 38 and 39 of order 31 (so the end fade would
// blend with that image instead of black).
TEST_F(CaptureRun, TwoFramesASecondCrossIntoGFromFAndEndDark) {
  CaptureOptions o;
  o.rate = {2, 1};
  o.out = "/dev/null";
  o.progress = false;
  std::vector<std::uint8_t> lastE, lastF, firstG, gBeforeTheFade, last;
  o.onFrame = [&](const core::FrameBuffer& frame, std::uint32_t position) {
    const std::uint32_t order = position & 0xFFFFu, row = position >> 16;
    if (order == 23) lastE = bandColours(frame);
    if (order == 27) lastF = bandColours(frame);
    if (order == 28 && firstG.empty()) firstG = bandColours(frame);
    if (order == 31 && row < 38) gBeforeTheFade = bandColours(frame);
    if (order == 31) last = bandColours(frame);
  };
  CaptureReport report;
  ASSERT_EQ(runCapture(o, &report), 0);
  ASSERT_FALSE(lastE.empty() || lastF.empty() || firstG.empty() || gBeforeTheFade.empty());
  EXPECT_GT(report.unpresentedPasses, 0u);
  EXPECT_EQ(orderOf(report.lastPosition), 31u);
  // The first frame of scene G is still mostly the crossfade's stored image: scene F's last one.
  EXPECT_LT(distance(firstG, lastF), distance(firstG, lastE));
  // The last frame, in the last rows of order 31, is faded most of the way to black.
  EXPECT_GE(report.lastPosition >> 16, 58u);
  EXPECT_LT(brightness(last) * 4, brightness(gBeforeTheFade));
}

struct PassRateCase {
  FrameRate rate;
  bool passesBetweenFrames;
};

class CapturePassRate : public ::testing::TestWithParam<PassRateCase> {};

// Rates whose frames already see every row run no pass between them, so their frames are those
// of a capture that never runs one.
TEST_P(CapturePassRate, PassesBetweenFramesOnlyWhereAFrameWouldMissARow) {
  const fs::path home = fs::current_path();
  const fs::path data = MAROVEL_BINARY_DIR "/data";
  if (!fs::exists(data / "marovel.yip")) GTEST_SKIP() << "no forged data set in " << data;
  fs::current_path(data);
  CaptureOptions o;
  o.rate = GetParam().rate;
  o.fromOrder = 30;
  o.toOrder = 31;
  o.out = "/dev/null";
  o.progress = false;
  CaptureReport report;
  const int code = runCapture(o, &report);
  fs::current_path(home);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(report.unpresentedPasses > 0, GetParam().passesBetweenFrames)
      << report.unpresentedPasses << " passes between " << report.frames << " frames";
  EXPECT_EQ(orderOf(report.lastPosition), 31u);
}

INSTANTIATE_TEST_SUITE_P(Table, CapturePassRate,
                         ::testing::Values(PassRateCase{{1, 1}, true}, PassRateCase{{5, 1}, true},
                                           PassRateCase{{10, 1}, false}, PassRateCase{{60000, 1001}, false}));

// OUT is checked before anything is loaded: run from a folder without data, any other failure
// would come first.
class CaptureOutProblem : public ::testing::TestWithParam<std::pair<const char*, const char*>> {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    scratch_ = fs::path(::testing::TempDir()) / ("capture_out_" + std::to_string(::getpid()));
    fs::remove_all(scratch_);
    fs::create_directories(scratch_ / "clip.mp4");
    std::ofstream(scratch_ / "plain") << "x";
    std::ofstream(scratch_ / "plain.mp4") << "x";
    fs::current_path(scratch_);
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(scratch_);
  }
  fs::path home_, scratch_;
};

TEST_P(CaptureOutProblem, FailsAtOnceNamingOut) {
  CaptureOptions o;
  o.out = (scratch_ / GetParam().first).string();
  o.progress = false;
  ::testing::internal::CaptureStderr();
  const int code = runCapture(o);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_NE(said.find("marovel: "), std::string::npos) << said;
  EXPECT_NE(said.find(o.out), std::string::npos) << said;
  EXPECT_NE(said.find(GetParam().second), std::string::npos) << said;
  EXPECT_EQ(said.find(".video."), std::string::npos) << said;  // no temporary name
  EXPECT_EQ(said.find("BASS"), std::string::npos) << said;     // nothing was loaded
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaptureOutProblem,
    ::testing::Values(std::make_pair("missing/clip.mp4", "No such file or directory"),
                      std::make_pair("plain/clip.mkv", "Not a directory"),
                      std::make_pair("clip.mp4", "is a folder"),
                      std::make_pair("plain.mp4/", "names a file, not a folder; leave out the final /"),
                      std::make_pair("plain/", "names a file, not a folder"),
                      std::make_pair("plain/frames/", "cannot create the folder")));

struct OptionCase {
  int from, to;
  bool ok;
};

class CaptureOrders : public ::testing::TestWithParam<OptionCase> {};

TEST_P(CaptureOrders, ExcerptBoundsMustBeOrdersOfTheTimeline) {
  CaptureOptions o;
  o.out = "/dev/null";
  o.fromOrder = GetParam().from;
  o.toOrder = GetParam().to;
  EXPECT_EQ(checkCaptureOptions(o).empty(), GetParam().ok) << o.fromOrder << ".." << o.toOrder;
}

INSTANTIATE_TEST_SUITE_P(Table, CaptureOrders,
                         ::testing::Values(OptionCase{-1, -1, true}, OptionCase{0, 31, true},
                                           OptionCase{12, 12, true}, OptionCase{-1, 5, true},
                                           OptionCase{20, -1, true}, OptionCase{13, 12, false},
                                           OptionCase{32, -1, false}, OptionCase{-1, 32, false},
                                           OptionCase{-2, -1, false}));

TEST(CaptureOptionsCheck, AnOutputIsRequired) {
  CaptureOptions o;
  EXPECT_FALSE(checkCaptureOptions(o).empty());
  EXPECT_EQ(runCapture(o), 1);
}

}  // namespace
}  // namespace marovel::app
