// The command line: depth words beside options, the option values, help, version and mistakes;
// and the data directory search.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/data_dir.hpp"
#include "app/native/command_line.hpp"

namespace marovel::app {
namespace {

// Puts a program name in front of the words, so that the words are shaped like main's argc and
// argv and parseCommandLine reads them from index 1 on. The vector is taken by value, so the
// insert never changes the caller's list.
ParseResult parse(std::vector<const char*> args) {
  args.insert(args.begin(), "marovel");
  return parseCommandLine(static_cast<int>(args.size()), args.data());
}

// One row of the depth table: the words after the program name, and the depth the parse should
// report for them.
struct DepthCase {
  std::vector<const char*> args;
  int depth;
};

class DepthWordsBesideOptions : public ::testing::TestWithParam<DepthCase> {};

// Depth words sit beside options without being refused. Only a single exact word picks a depth:
// {"/32", "/16"} holds two words and gives 0, and "/15" is no depth word, so it gives 0 too.
TEST_P(DepthWordsBesideOptions, OneExactWordAmongTheWordsForcesTheDepth) {
  const ParseResult r = parse(GetParam().args);
  ASSERT_FALSE(r.exitNow);
  EXPECT_EQ(r.line.depth, GetParam().depth);
}

INSTANTIATE_TEST_SUITE_P(Table, DepthWordsBesideOptions,
                         ::testing::Values(DepthCase{{}, 0}, DepthCase{{"/16"}, 16},
                                           DepthCase{{"/24", "--nosound"}, 24},
                                           DepthCase{{"--no-vsync", "/32"}, 32}, DepthCase{{"/32", "/16"}, 0},
                                           DepthCase{{"/15"}, 0}, DepthCase{{"hello"}, 0}),
                         [](const ::testing::TestParamInfo<DepthCase>& info) {
                           // gtest wants a distinct name for each instance, and several rows share
                           // depth 0, so the row index goes first; the fifth row becomes
                           // "case4_depth0".
                           return "case" + std::to_string(info.index) + "_depth" +
                                  std::to_string(info.param.depth);
                         });

TEST(CommandLine, ReadsEveryOption) {
  // --sync-report goes with sound: --nosound is read on its own below.
  const ParseResult r = parse({"--fullscreen", "--window-scale", "3", "--no-vsync", "--audio-offset-ms",
                               "-20", "--data", "/tmp/x", "--sync-report"});
  ASSERT_FALSE(r.exitNow);
  EXPECT_TRUE(r.line.fullscreen);
  EXPECT_EQ(r.line.windowScale, 3);
  EXPECT_TRUE(r.line.noVsync);
  EXPECT_FALSE(r.line.noSound);
  EXPECT_TRUE(parse({"--nosound"}).line.noSound);
  EXPECT_EQ(r.line.audioOffsetMs, -20);
  ASSERT_TRUE(r.line.dataDir.has_value());
  EXPECT_EQ(*r.line.dataDir, "/tmp/x");
  EXPECT_TRUE(r.line.syncReport);
  EXPECT_FALSE(r.line.bench);

  // Without --bench-scenes the bench runs every scene letter, "ABCDEFG".
  const ParseResult b = parse({"--bench", "--bench-frames", "50", "--json"});
  EXPECT_TRUE(b.line.bench);
  EXPECT_EQ(b.line.benchFrames, 50);
  EXPECT_TRUE(b.line.json);
  EXPECT_EQ(b.line.benchScenes, "ABCDEFG");
  // Scene letters are folded to upper case in the order given, so "feB" is read as "FEB".
  EXPECT_EQ(parse({"--bench", "--bench-scenes", "feB"}).line.benchScenes, "FEB");

  // --scale is read together with --capture. Left out, it falls back to 1.
  const ParseResult c = parse({"--capture", "show.mp4", "--scale", "4", "--lossless"});
  ASSERT_FALSE(c.exitNow);
  EXPECT_EQ(c.line.scale, 4);
  EXPECT_TRUE(c.line.lossless);
  EXPECT_EQ(parse({"--capture", "show.mp4"}).line.scale, 1);
}

// Both streams are captured so that the help, the version and the error text stay out of the test
// log. Each parse call is a separate run with its own result.
TEST(CommandLine, HelpAndVersionEndWith0AndMistakesWith2) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(parse({"--help"}).exitCode, 0);
  EXPECT_TRUE(parse({"--help"}).exitNow);
  EXPECT_EQ(parse({"--version"}).exitCode, 0);
  // A value of 0 is out of range and "two" is not a number. Both end with 2, like an unknown
  // option.
  EXPECT_EQ(parse({"--window-scale", "0"}).exitCode, 2);
  EXPECT_EQ(parse({"--window-scale", "two"}).exitCode, 2);
  EXPECT_EQ(parse({"--no-such-option"}).exitCode, 2);
  const std::string out = ::testing::internal::GetCapturedStdout();
  ::testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("--window-scale"), std::string::npos);
  // The adjacent literals join at compile time, so MAROVEL_VERSION has to be a string-literal
  // macro for this line to build.
  EXPECT_NE(out.find("marovel " MAROVEL_VERSION), std::string::npos);
}

// One refused command line, together with the phrase its refusal must contain.
struct RefusedCase {
  std::vector<const char*> args;
  const char* says;  // a phrase the refusal must contain
};

class RefusedCommandLine : public ::testing::TestWithParam<RefusedCase> {};

// Both streams are joined before the search, because the test does not fix which stream carries a
// refusal.
TEST_P(RefusedCommandLine, EndsWith2AndSaysWhy) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const ParseResult r = parse(GetParam().args);
  const std::string said =
      ::testing::internal::GetCapturedStderr() + ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(r.exitNow);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(said.find(GetParam().says), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedCommandLine,
    ::testing::Values(
        // Options that only another mode reads.
        RefusedCase{{"--json"}, "--json requires --bench"},
        RefusedCase{{"--bench-frames", "50"}, "--bench-frames requires --bench"},
        RefusedCase{{"--bench-scenes", "B"}, "--bench-scenes requires --bench"},
        // Scene letters.
        RefusedCase{{"--bench", "--bench-scenes", "BH"}, "scenes are the letters A to G, not BH"},
        RefusedCase{{"--bench", "--bench-scenes", "BEb"}, "scene B is named twice"},
        RefusedCase{{"--bench", "--bench-scenes", ""}, "name at least one scene"},
        RefusedCase{{"--lossless"}, "--lossless requires --capture"},
        RefusedCase{{"--scale", "2"}, "--scale requires --capture"},
        RefusedCase{{"--capture", "o.mp4", "--scale", "5"}, "not in range 1 to 4"},
        RefusedCase{{"--capture", "o.mp4", "--scale", "0"}, "not in range 1 to 4"},
        RefusedCase{{"--capture", "o.mp4", "--scale", "1.5"}, "--scale: must be a whole number, not 1.5"},
        RefusedCase{{"--capture", "out/", "--start-order", "12"}, "use --from-order"},
        RefusedCase{{"--start-order", "0", "--capture", "/dev/null"}, "use --from-order"},
        RefusedCase{{"--nosound", "--sync-report"}, "no sound to report against"},
        // The window's and the sound device's options with a mode that opens neither.
        RefusedCase{{"--capture", "o.mp4", "--fullscreen"}, "--fullscreen does not apply to --capture"},
        RefusedCase{{"--window-scale", "2", "--capture", "o/"}, "--window-scale does not apply to --capture"},
        RefusedCase{{"--capture", "o/", "--no-vsync"}, "--no-vsync does not apply to --capture"},
        RefusedCase{{"--capture", "o.mkv", "--nosound"},
                    "--nosound does not apply to --capture, which always writes the sound"},
        RefusedCase{{"--capture", "o/", "--sync-report"}, "--sync-report does not apply to --capture"},
        RefusedCase{{"--capture", "o/", "--audio-offset-ms", "0"},
                    "--audio-offset-ms does not apply to --capture"},
        RefusedCase{{"--capture", "o/", "--screenshots", "s"}, "--screenshots does not apply to --capture"},
        RefusedCase{{"--bench", "--fullscreen"}, "--fullscreen does not apply to --bench"},
        RefusedCase{{"--bench", "--nosound"}, "--nosound does not apply to --bench, which opens no window"},
        RefusedCase{{"--bench", "--start-order", "3"}, "--start-order does not apply to --bench"},
        RefusedCase{{"--bench", "--capture", "o/"}, "--bench and --capture are two different runs"},
        // Values that are not whole numbers, told apart from numbers out of range.
        RefusedCase{{"--window-scale", "2.5"}, "--window-scale: must be a whole number, not 2.5"},
        RefusedCase{{"--audio-offset-ms", "abc"}, "--audio-offset-ms: must be a number, not abc"},
        RefusedCase{{"--capture", "o/", "--from-order", "1e1"}, "--from-order: must be a whole number"},
        RefusedCase{{"--bench", "--bench-frames", "many"}, "--bench-frames: must be a number"},
        RefusedCase{{"--window-scale", "17"}, "not in range 1 to 16"},
        RefusedCase{{"--audio-offset-ms", "-1001"}, "not in range -1000 to 1000"}));

// Every line of a refusal starts with "marovel: ", CLI11's own ones included.
class RefusalLines : public ::testing::TestWithParam<RefusedCase> {};

// Only stderr is read here. Every line of it must carry the program prefix, the messages CLI11
// writes itself included.
TEST_P(RefusalLines, EveryLineStartsWithTheProgramName) {
  ::testing::internal::CaptureStderr();
  const ParseResult r = parse(GetParam().args);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(said.find(GetParam().says), std::string::npos) << said;
  ASSERT_FALSE(said.empty());
  // The index moves to the start of each following line. For "marovel: a\nmarovel: b\n" it takes
  // the values 0 and 11, then 22, which equals the size and ends the loop.
  for (std::size_t at = 0; at < said.size(); at = said.find('\n', at) + 1) {
    // Nine characters are compared, the exact length of "marovel: ".
    EXPECT_EQ(said.compare(at, 9, "marovel: "), 0) << said.substr(at, said.find('\n', at) - at);
  }
}

// Refusals that CLI11 produces ("not expected", "Value 40 not in range") are mixed with the
// program's own, and the prefix rule must hold for both kinds.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusalLines,
    ::testing::Values(
        RefusedCase{{"--bogus"}, "not expected: --bogus"},
        RefusedCase{{"--capture", "o/", "--from-order", "40"}, "Value 40 not in range 0 to 31"},
        RefusedCase{{"--window-scale", "17"}, "not in range 1 to 16"},
        RefusedCase{{"--audio-offset-ms", "2000"}, "not in range -1000 to 1000"},
        RefusedCase{{"--window-scale"}, "--window-scale"}, RefusedCase{{"--json"}, "--json requires --bench"},
        RefusedCase{{"--capture", "o/", "--fps", "1001"}, "at most 1000 frames per second, not 1001"},
        RefusedCase{{"--capture", "o/", "--fps", "59.94"}, "at most 1000 frames per second, not 59.94"},
        RefusedCase{{"--capture", "o/", "--fps", "0"}, "--fps: give a whole rate"},
        RefusedCase{{"--capture", "o/", "--fps", "2001/2"}, "at most 1000"},
        RefusedCase{{"--capture", "o/", "--fullscreen"}, "--fullscreen does not apply"}));

// The rate is kept exactly as it was typed, and a fraction is accepted. Both "60000/1001" and
// "2000/2" come to at most 1000, while "2001/2" (1000.5) is refused in the table above.
TEST(CommandLine, FpsTakesUpTo1000FramesASecond) {
  for (const char* fps : {"1000", "1", "60000/1001", "2000/2"}) {
    const ParseResult r = parse({"--capture", "o/", "--fps", fps});
    EXPECT_FALSE(r.exitNow) << fps;
    EXPECT_EQ(r.line.fps, fps);
  }
}

struct AcceptedCase {
  std::vector<const char*> args;
  int depth;
};

class AcceptedCommandLine : public ::testing::TestWithParam<AcceptedCase> {};

// Words that are not options only affect the depth. {"/32", "--audio-offset-ms", "-40", "extra"}
// holds two words and gives 0, and so does "/16" typed twice.
TEST_P(AcceptedCommandLine, RunsWithTheDepthOfItsWords) {
  const ParseResult r = parse(GetParam().args);
  EXPECT_FALSE(r.exitNow);
  EXPECT_EQ(r.line.depth, GetParam().depth);
}

// Words that are not options are never refused: they only decide the depth.
INSTANTIATE_TEST_SUITE_P(Table, AcceptedCommandLine,
                         ::testing::Values(AcceptedCase{{"--bench", "--json", "--bench-frames", "5"}, 0},
                                           AcceptedCase{{"--sync-report", "/16"}, 16},
                                           AcceptedCase{{"--nosound", "--start-order", "12", "hello"}, 0},
                                           AcceptedCase{{"--capture", "out/", "--from-order", "12", "/24"},
                                                        24},
                                           AcceptedCase{{"/32", "--audio-offset-ms", "-40", "extra"}, 0},
                                           AcceptedCase{{"--window-scale", "3", "/16", "/16"}, 0}));

// The column is the offset of "Fill the desktop" from the start of the "  --fullscreen" line.
// Every "Needs:" note must sit past that offset within its own line, which places it in the
// description column and not among the option names.
TEST(CommandLine, HelpPutsWhatAnOptionNeedsInTheDescriptionColumn) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(parse({"--help"}).exitCode, 0);
  const std::string help = ::testing::internal::GetCapturedStdout();
  // The descriptions start in one column: where the first option's does.
  const std::size_t line = help.find("  --fullscreen");
  ASSERT_NE(line, std::string::npos) << help;
  const std::size_t column = help.find("Fill the desktop", line) - line;
  std::size_t notes = 0;
  for (std::size_t at = help.find("Needs:"); at != std::string::npos; at = help.find("Needs:", at + 1)) {
    // rfind returns npos when no newline comes before the note, and npos + 1 wraps to 0, which is
    // the start of the first line.
    const std::size_t start = help.rfind('\n', at) + 1;
    EXPECT_GT(at - start, column) << help.substr(start, help.find('\n', at) - start);
    ++notes;
  }
  EXPECT_EQ(notes, 9u) << help;  // --bench-frames, --bench-scenes, --json and the six capture options
  EXPECT_NE(help.find("Frames per scene. Needs: --bench"), std::string::npos) << help;
}

// A scratch directory under the system temp path. The constructor removes any leftover copy before
// creating it, and the destructor removes it again.
struct TempDir {
  std::filesystem::path path;
  explicit TempDir(const std::string& name)
      : path(std::filesystem::temp_directory_path() / ("marovel_app_test_" + name)) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  // Writes one byte, so the file exists with content.
  void touch(const std::string& name) const { std::ofstream(path / name) << "x"; }
};

// "empty" holds nothing, "archive" holds only the archive, and "loose" holds every presentation
// file except the archive. Either of the last two counts as data.
TEST(DataDirectory, TakesTheFirstCandidateWithTheArchiveOrEveryLooseAsset) {
  TempDir empty("empty"), archive("archive"), loose("loose");
  archive.touch("marovel.yip");
  for (const std::string& name : presentationFileNames())
    if (name != "marovel.yip") loose.touch(name);
  EXPECT_TRUE(holdsPresentationData(archive.path));
  EXPECT_TRUE(holdsPresentationData(loose.path));
  EXPECT_FALSE(holdsPresentationData(empty.path));

  // The candidates are tried in the order given. "loose" is the first that holds data, so the
  // search stops there after trying two directories, and "archive" is never looked at.
  DataDirChoice c = findDataDirectory(std::nullopt, {empty.path, loose.path, archive.path});
  ASSERT_TRUE(c.dir.has_value());
  EXPECT_EQ(*c.dir, loose.path);
  EXPECT_EQ(c.searched.size(), 2u);
}

// When a directory is named, it is the only one tried, even though the fallback candidate holds
// the archive. The message then names both the asked directory and the archive file.
TEST(DataDirectory, ADirectoryNamedByDataIsTheOnlyOneTried) {
  TempDir empty("asked"), archive("fallback");
  archive.touch("marovel.yip");
  const DataDirChoice c = findDataDirectory(empty.path.string(), {archive.path});
  EXPECT_FALSE(c.dir.has_value());
  ASSERT_EQ(c.searched.size(), 1u);
  const std::string message = describeMissingData(c);
  EXPECT_NE(message.find(empty.path.string()), std::string::npos);
  EXPECT_NE(message.find("marovel.yip"), std::string::npos);
}

// A directory called marovel.yip does not stand in for the archive file. A path that does not
// exist is simply reported as holding no data.
TEST(DataDirectory, ADirectoryNamedLikeTheArchiveIsNotData) {
  TempDir d("dirs");
  std::filesystem::create_directories(d.path / "marovel.yip");  // a directory, not a file
  EXPECT_FALSE(holdsPresentationData(d.path));
  EXPECT_FALSE(holdsPresentationData(d.path / "missing"));
}

}  // namespace
}  // namespace marovel::app
