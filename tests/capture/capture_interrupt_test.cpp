// Ctrl-C in a terminal sends SIGINT to the whole foreground process group, the encoder included;
// a closed terminal or a dropped ssh connection sends SIGHUP. A video capture stopped either way
// must still leave a playable OUT holding the frames and the sound that stderr says were kept,
// and end with a non-zero status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "test_paths.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(300);  // the machine may be busy

std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string run(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  return out;
}

// Starts marovel in a process group of its own, as a shell starts a foreground job, with stderr
// into errPath.
pid_t startJob(const std::vector<std::string>& args, const fs::path& errPath) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int none = ::open("/dev/null", O_RDWR);
    ::dup2(none, 0);
    ::dup2(none, 1);
    ::dup2(err, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid > 0) ::setpgid(pid, pid);
  return pid;
}

// Waits for the job; its wait status, or nothing when it outlives the patience (then it is killed).
std::optional<int> waitJob(pid_t pid) {
  const auto deadline = Clock::now() + kPatience;
  int status = 0;
  while (Clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return std::nullopt;
}

class CaptureInterrupt : public ::testing::TestWithParam<int> {};

TEST_P(CaptureInterrupt, SignalToTheWholeGroupKeepsAPlayableVideo) {
  const int signal = GetParam();
  if (std::system("ffmpeg -version > /dev/null 2>&1 && ffprobe -version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no ffmpeg";
  const fs::path data = MAROVEL_BINARY_DIR "/data";
  if (!fs::exists(data / "marovel.yip")) GTEST_SKIP() << "no forged data set in " << data;
  const fs::path scratch =
      fs::path(::testing::TempDir()) / ("capture_interrupt_" + std::to_string(::getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  const fs::path out = scratch / "cut.mp4";
  const fs::path encoded = scratch / "cut.mp4.video.mp4";  // the encoder's file before the sound
  const fs::path errors = scratch / "stderr.txt";

  const pid_t job = startJob({MAROVEL_MAROVEL_PATH, "--data", data.string(), "--capture", out.string(),
                              "--fps", "10", "--from-order", "8", "--to-order", "15"},
                             errors);
  ASSERT_GT(job, 0);
  // Interrupt once the encoder has written a good part of the picture.
  const auto deadline = Clock::now() + kPatience;
  int status = 0;
  bool exited = false;
  std::error_code ec;
  while (Clock::now() < deadline && !(exited = ::waitpid(job, &status, WNOHANG) == job)) {
    if (fs::file_size(encoded, ec) >= 256 * 1024 && !ec) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_FALSE(exited) << "the capture ended before it was interrupted: " << readText(errors);
  ASSERT_EQ(::kill(-job, signal), 0);
  const std::optional<int> ended = waitJob(job);
  const std::string said = readText(errors);
  ASSERT_TRUE(ended.has_value()) << "the capture did not end after signal " << signal << ": " << said;
  ASSERT_TRUE(WIFEXITED(*ended)) << said;
  EXPECT_EQ(said.find("Invalid buffer size"), std::string::npos) << said;
  EXPECT_EQ(WEXITSTATUS(*ended), 1) << said;

  // "... capture interrupted: kept N frames (V s) and S s of sound ..."
  unsigned long frames = 0;
  double videoSeconds = 0, soundSeconds = 0;
  const std::size_t kept = said.find("capture interrupted: kept ");
  ASSERT_NE(kept, std::string::npos) << said;
  ASSERT_EQ(
      std::sscanf(said.c_str() + kept, "capture interrupted: kept %lu frames (%lf s) and %lf s of sound",
                  &frames, &videoSeconds, &soundSeconds),
      3)
      << said;
  EXPECT_GT(frames, 10u) << said;
  EXPECT_LT(frames, 8u * 64u * 12u / 10u) << said;  // well before the excerpt's end

  ASSERT_TRUE(fs::exists(out)) << said;
  EXPECT_FALSE(fs::exists(encoded));
  EXPECT_FALSE(fs::exists(out.string() + ".audio.wav"));
  const std::string streams =
      run("ffprobe -v error -show_entries stream=codec_type,nb_frames,duration -of csv=p=0 '" + out.string() +
          "'");
  // One line per stream: type, duration in seconds, frame count.
  unsigned long videoFrames = 0, audioPackets = 0;
  double videoDuration = 0, audioDuration = 0;
  const std::size_t v = streams.find("video,"), a = streams.find("audio,");
  ASSERT_TRUE(v != std::string::npos && a != std::string::npos) << streams;
  ASSERT_EQ(std::sscanf(streams.c_str() + v, "video,%lf,%lu", &videoDuration, &videoFrames), 2) << streams;
  ASSERT_EQ(std::sscanf(streams.c_str() + a, "audio,%lf,%lu", &audioDuration, &audioPackets), 2) << streams;
  EXPECT_EQ(videoFrames, frames) << streams;
  EXPECT_NEAR(videoDuration, videoSeconds, 0.01) << streams;
  EXPECT_NEAR(audioDuration, soundSeconds, 0.05) << streams;
  // The picture decodes to the end: every kept frame is there.
  const std::string decoded = run(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 '" +
      out.string() + "'");
  EXPECT_EQ(std::strtoul(decoded.c_str(), nullptr, 10), frames) << decoded;
  fs::remove_all(scratch);
}

INSTANTIATE_TEST_SUITE_P(Signals, CaptureInterrupt, ::testing::Values(SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == SIGINT ? std::string("SIGINT") : std::string("SIGHUP");
                         });

}  // namespace
