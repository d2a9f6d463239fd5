// The real program, headless (SDL's dummy video and audio drivers), with a short module as a loose
// "marovel.mo3" beside the data: it must load, play, follow the song to its end and exit 0.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <unistd.h>

#include "music/tiny_xm.hpp"
#include "test_paths.hpp"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exitCode = -1;
  std::string errors;
  double seconds = 0;
};

// Runs marovel with the dummy drivers and the given arguments, under a time limit. With
// termAfter > 0 it is sent SIGTERM (or the signal named by signal) after that many seconds; with
// termOnLine, SIGTERM goes once stderr holds that text. env overrides the drivers (e.g.
// "SDL_AUDIODRIVER=none-such"); wrap puts a command before the whole run (e.g. "xvfb-run -a").
RunResult runMarovel(const std::string& args, const fs::path& workDir, int termAfter = 0,
                     const std::string& env = "", const std::string& termOnLine = "",
                     const std::string& wrap = "", const std::string& signal = "TERM") {
  // One file per test process: several of these tests run at once, often from the same folder.
  const fs::path errFile =
      fs::temp_directory_path() / ("marovel_stderr_" + std::to_string(::getpid()) + ".txt");
  const std::string run = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + env + " exec timeout 120 '" +
                          std::string(MAROVEL_MAROVEL_PATH) + "' " + args + " > /dev/null 2> '" +
                          errFile.string() + "'";
  std::string command = "cd '" + workDir.string() + "' || exit 99; ";
  if (termAfter > 0) {
    command += "(" + run + ") & pid=$!; sleep " + std::to_string(termAfter) + "; kill -" + signal + " $pid; wait $pid";
  } else if (!termOnLine.empty()) {
    command += "(" + run + ") & pid=$!; until grep -qF '" + termOnLine + "' '" + errFile.string() +
               "' 2>/dev/null || ! kill -0 $pid 2>/dev/null; do sleep 0.1; done; kill -TERM $pid; wait $pid";
  } else {
    command += run;
  }
  if (!wrap.empty()) {
    std::string quoted;
    for (char ch : command) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    command = wrap + " sh -c '" + quoted + "'";
  }
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  RunResult r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errFile);
  std::stringstream text;
  text << in.rdbuf();
  r.errors = text.str();
  std::error_code ignored;
  fs::remove(errFile, ignored);
  return r;
}

struct DataDir {
  fs::path path;
  explicit DataDir(const std::string& name, int orders = 3, int rows = 8)
      : path(fs::temp_directory_path() / ("marovel_headless_" + name)) {
    fs::remove_all(path);
    fs::create_directories(path);
    // The built data set, when there is one; the short module beside it takes precedence.
    const fs::path built = fs::path(MAROVEL_BINARY_DIR) / "data" / "marovel.yip";
    if (fs::exists(built)) fs::copy_file(built, path / "marovel.yip");
    marovel::testing::TinyXmSpec spec;
    spec.orders = orders;
    spec.rows = rows;
    spec.speed = 3;  // 60 ms per row
    const std::vector<std::uint8_t> module = marovel::testing::makeTinyXm(spec);
    std::ofstream(path / "marovel.mo3", std::ios::binary)
        .write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
  }
  ~DataDir() { fs::remove_all(path); }
};

TEST(HeadlessRun, PlaysAShortModuleToItsEndAndExits0) {
  DataDir data("live", 3, 16);  // 2.88 s of music: an order lasts far longer than any pass
  const RunResult r =
      runMarovel("--data '" + data.path.string() + "' --sync-report", fs::temp_directory_path());
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  // The order changes 0 -> 1 -> 2 -> the end were all seen.
  EXPECT_NE(r.errors.find("sync: 3 order changes seen"), std::string::npos) << r.errors;
  // 1.5 s pause + 2.88 s of music + 1.25 s fade at the least.
  EXPECT_GT(r.seconds, 5.5);
}

TEST(HeadlessRun, SilentModeEndsTheSameWay) {
  DataDir data("silent");
  const RunResult r = runMarovel("--nosound --no-vsync", data.path);  // found in the working directory
  EXPECT_EQ(r.exitCode, 0) << r.errors;
}

// A termination request and a hang-up (the terminal closed) both take the quit path: the fade,
// then exit status 0, where a hang-up's default action would end the run at once with 129.
class QuitSignal : public ::testing::TestWithParam<const char*> {};

TEST_P(QuitSignal, RunsTheQuitPathAndExits0) {
  DataDir data(std::string("signal_") + GetParam(), 200);  // about 96 s of music
  const RunResult r = runMarovel("--nosound", data.path, 4, "", "", "", GetParam());
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_LT(r.seconds, 30.0);
}

INSTANTIATE_TEST_SUITE_P(Table, QuitSignal, ::testing::Values("TERM", "HUP"));

// No sound device: the run ends at once with 1, says why and that --nosound plays without sound,
// and reports no sync for a song that never played. Without a display server no box is shown (it
// could not be answered); on one (Xvfb, when installed) the box is up until SIGTERM ends the run.
struct NoSoundCase {
  const char* label;
  const char* args;
  bool onXServer;
};

std::ostream& operator<<(std::ostream& os, const NoSoundCase& c) { return os << c.label; }

class NoSoundDevice : public ::testing::TestWithParam<NoSoundCase> {};

TEST_P(NoSoundDevice, EndsWith1AndSaysWhy) {
  const NoSoundCase& c = GetParam();
  if (c.onXServer && std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  DataDir data(std::string("nosound_") + c.label);
  const RunResult r = c.onXServer
                          ? runMarovel(c.args, data.path, 0, "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=none-such",
                                       "BASS initialization error!", "xvfb-run -a")
                          : runMarovel(c.args, data.path, 0, "SDL_AUDIODRIVER=none-such");
  EXPECT_EQ(r.exitCode, 1) << r.errors;  // a hang would end with timeout's 124
  EXPECT_NE(r.errors.find("marovel: the sound does not start ("), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("); marovel --nosound plays without sound\n"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("\nmarovel: BASS initialization error!\n"), std::string::npos) << r.errors;
  EXPECT_EQ(r.errors.find("sync:"), std::string::npos) << r.errors;
}

INSTANTIATE_TEST_SUITE_P(Table, NoSoundDevice,
                         ::testing::Values(NoSoundCase{"NoDisplay", "", false},
                                           NoSoundCase{"NoDisplaySyncReport", "--sync-report", false},
                                           NoSoundCase{"XServerSigterm", "--sync-report", true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(HeadlessRun, NoDataAnywhereNamesTheDirectoriesAndExits1) {
  const fs::path empty = fs::temp_directory_path() / "marovel_headless_empty";
  fs::remove_all(empty);
  fs::create_directories(empty);
  const RunResult r = runMarovel("--data '" + empty.string() + "'", fs::temp_directory_path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.errors.find(empty.string()), std::string::npos) << r.errors;
  fs::remove_all(empty);
}

TEST(HeadlessRun, AModuleThatCannotBeLoadedEndsWithItsTextAndCode1) {
  DataDir data("badmodule");
  std::ofstream(data.path / "marovel.mo3", std::ios::binary | std::ios::trunc) << "not a module";
  const RunResult r = runMarovel("", data.path);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.errors.find("BASS can't music load file."), std::string::npos) << r.errors;
}

TEST(HeadlessRun, StartOrderSkipsStraightToThatOrder) {
  DataDir data("startorder", 30, 16);  // about 29 s of music from the start
  const RunResult r = runMarovel("--nosound --no-vsync --start-order 29", data.path);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  // one order of about 1 s, the 1.5 s pause and the 1.25 s fade: far less than the whole song
  EXPECT_LT(r.seconds, 15.0);
}

TEST(HeadlessRun, CaptureWritesFramesWhereTheProgramWasStarted) {
  DataDir data("capture", 3, 16);
  const fs::path start = fs::temp_directory_path() / "marovel_headless_capture_start";
  fs::remove_all(start);
  fs::create_directories(start);
  const RunResult r =
      runMarovel("--data '" + data.path.string() + "' --capture frames --fps 5 --from-order 2", start);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_TRUE(fs::exists(start / "frames" / "000000.png")) << r.errors;
  EXPECT_TRUE(fs::exists(start / "frames" / "audio.wav")) << r.errors;
  EXPECT_FALSE(fs::exists(data.path / "frames"));
  fs::remove_all(start);
}

TEST(HeadlessRun, CaptureOptionsAreCheckedBeforeAnythingRuns) {
  for (const char* args : {"--capture x --fps 0", "--capture x --fps 59.94", "--fps 30",
                           "--capture x --from-order 5 --to-order 3"}) {
    const RunResult r = runMarovel(args, fs::temp_directory_path());
    EXPECT_EQ(r.exitCode, 2) << args << ": " << r.errors;
    EXPECT_FALSE(r.errors.empty()) << args;
  }
}

// A data archive that is empty, cut short, random bytes or unreadable is named first, with its
// code, before the asset warnings it causes; the run then ends with the audio failure text and 1,
// in the same "marovel: ..." style in the window and in capture.
struct BrokenArchiveCase {
  const char* label;
  std::function<void(const fs::path&)> write;
  std::string firstLine;  // after the archive's path
};

std::ostream& operator<<(std::ostream& os, const BrokenArchiveCase& c) { return os << c.label; }

void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const BrokenArchiveCase kBrokenArchives[] = {
    {"Empty", [](const fs::path& p) { writeBytes(p, ""); },
     " is broken after 0 members (259: missing or invalid local file header)"},
    {"RandomBytes",
     [](const fs::path& p) {
       std::string bytes(4096, '\0');
       std::uint32_t x = 2463534242u;
       for (char& c : bytes) {
         x ^= x << 13, x ^= x >> 17, x ^= x << 5;
         c = static_cast<char>(x >> 24);
       }
       writeBytes(p, bytes);
     },
     " is broken after 0 members (259: missing or invalid local file header)"},
    {"CutShort",
     [](const fs::path& p) {
       fs::copy_file(fs::path(MAROVEL_BINARY_DIR) / "data" / "marovel.yip", p);
       fs::resize_file(p, fs::file_size(p) / 2);
     },
     " is broken after "},
    {"Unreadable",
     [](const fs::path& p) {
       writeBytes(p, "PK");
       fs::permissions(p, fs::perms::none);
     },
     ""},
};

class BrokenDataArchive : public ::testing::TestWithParam<BrokenArchiveCase> {};

TEST_P(BrokenDataArchive, IsNamedFirstAndTheRunEndsWith1) {
  const BrokenArchiveCase& c = GetParam();
  const fs::path dir = fs::temp_directory_path() / ("marovel_headless_broken_" + std::string(c.label));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path archive = dir / "marovel.yip";
  c.write(archive);
  const bool unreadable = c.firstLine.empty();
  if (unreadable && ::access(archive.c_str(), R_OK) == 0) {
    fs::remove_all(dir);
    GTEST_SKIP() << "permissions do not keep this user out";
  }
  const std::string first =
      unreadable ? "marovel: cannot open the data archive " + archive.string() + " (13: Permission denied)\n"
                 : "marovel: the data archive " + archive.string() + c.firstLine;
  for (const char* mode : {"", "--capture /dev/null --fps 5"}) {
    SCOPED_TRACE(mode);
    // Started in the data directory itself: the stderr file of a run started elsewhere in /tmp
    // would be shared with the other headless tests running at the same time.
    const RunResult r = runMarovel("--data '" + dir.string() + "' " + mode, dir);
    EXPECT_EQ(r.exitCode, 1) << r.errors;
    EXPECT_EQ(r.errors.rfind(first, 0), 0u) << r.errors;
    if (!unreadable) {
      const std::string line = r.errors.substr(0, r.errors.find('\n'));
      EXPECT_NE(line.find("(259: missing or invalid local file header)"), std::string::npos) << line;
    } else {
      // The meshes that follow give the archive's code, not "not found".
      EXPECT_NE(r.errors.find("(archive code 13)"), std::string::npos) << r.errors;
      EXPECT_EQ(r.errors.find("(archive code 2)"), std::string::npos) << r.errors;
    }
    EXPECT_NE(r.errors.find("\nmarovel: BASS can't music load file.\n"), std::string::npos) << r.errors;
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenDataArchive, ::testing::ValuesIn(kBrokenArchives),
                         [](const auto& info) { return std::string(info.param.label); });

// A lone module in the working directory does not take the place of the data directory: the run
// goes on to the data the build wrote and plays it.
TEST(HeadlessRun, AStrayModuleInTheWorkingDirectoryIsNotTheData) {
  DataDir stray("stray");
  fs::remove(stray.path / "marovel.yip");  // only the short module is left
  const RunResult r = runMarovel("--nosound --no-vsync --start-order 31", stray.path);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.errors.find("is short"), std::string::npos) << r.errors;
}

}  // namespace
