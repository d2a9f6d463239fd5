// The command line: depth words beside options, the option values, help, version and mistakes;
// and the data directory search.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/command_line.hpp"
#include "app/data_dir.hpp"

namespace marovel::app {
namespace {

ParseResult parse(std::vector<const char*> args) {
  args.insert(args.begin(), "marovel");
  return parseCommandLine(static_cast<int>(args.size()), args.data());
}

struct DepthCase {
  std::vector<const char*> args;
  int depth;
};

class DepthWordsBesideOptions : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DepthWordsBesideOptions, OneExactWordAmongTheWordsForcesTheDepth) {
  const ParseResult r = parse(GetParam().args);
  ASSERT_FALSE(r.exitNow);
  EXPECT_EQ(r.line.depth, GetParam().depth);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DepthWordsBesideOptions,
    ::testing::Values(DepthCase{{}, 0}, DepthCase{{"/16"}, 16}, DepthCase{{"/24", "--nosound"}, 24},
                      DepthCase{{"--no-vsync", "/32"}, 32}, DepthCase{{"/32", "/16"}, 0},
                      DepthCase{{"/15"}, 0}, DepthCase{{"hello"}, 0}),
    [](const ::testing::TestParamInfo<DepthCase>& info) {
      return "case" + std::to_string(info.index) + "_depth" + std::to_string(info.param.depth);
    });

TEST(CommandLine, ReadsEveryOption) {
  const ParseResult r = parse({"--fullscreen", "--window-scale", "3", "--no-vsync", "--nosound",
                               "--audio-offset-ms", "-20", "--data", "/tmp/x", "--sync-report"});
  ASSERT_FALSE(r.exitNow);
  EXPECT_TRUE(r.line.fullscreen);
  EXPECT_EQ(r.line.windowScale, 3);
  EXPECT_TRUE(r.line.noVsync);
  EXPECT_TRUE(r.line.noSound);
  EXPECT_EQ(r.line.audioOffsetMs, -20);
  ASSERT_TRUE(r.line.dataDir.has_value());
  EXPECT_EQ(*r.line.dataDir, "/tmp/x");
  EXPECT_TRUE(r.line.syncReport);
  EXPECT_FALSE(r.line.bench);

  const ParseResult b = parse({"--bench", "--bench-frames", "50", "--json"});
  EXPECT_TRUE(b.line.bench);
  EXPECT_EQ(b.line.benchFrames, 50);
  EXPECT_TRUE(b.line.json);
}

TEST(CommandLine, HelpAndVersionEndWith0AndMistakesWith2) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(parse({"--help"}).exitCode, 0);
  EXPECT_TRUE(parse({"--help"}).exitNow);
  EXPECT_EQ(parse({"--version"}).exitCode, 0);
  EXPECT_EQ(parse({"--window-scale", "0"}).exitCode, 2);
  EXPECT_EQ(parse({"--window-scale", "two"}).exitCode, 2);
  EXPECT_EQ(parse({"--no-such-option"}).exitCode, 2);
  const std::string out = ::testing::internal::GetCapturedStdout();
  ::testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("--window-scale"), std::string::npos);
  EXPECT_NE(out.find("marovel " MAROVEL_VERSION), std::string::npos);
}

struct TempDir {
  std::filesystem::path path;
  explicit TempDir(const std::string& name)
      : path(std::filesystem::temp_directory_path() / ("marovel_app_test_" + name)) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  void touch(const std::string& name) const { std::ofstream(path / name) << "x"; }
};

TEST(DataDirectory, TakesTheFirstCandidateWithTheArchiveOrEveryLooseAsset) {
  TempDir empty("empty"), archive("archive"), loose("loose");
  archive.touch("marovel.yip");
  for (const std::string& name : presentationFileNames())
    if (name != "marovel.yip") loose.touch(name);
  EXPECT_TRUE(holdsPresentationData(archive.path));
  EXPECT_TRUE(holdsPresentationData(loose.path));
  EXPECT_FALSE(holdsPresentationData(empty.path));

  DataDirChoice c = findDataDirectory(std::nullopt, {empty.path, loose.path, archive.path});
  ASSERT_TRUE(c.dir.has_value());
  EXPECT_EQ(*c.dir, loose.path);
  EXPECT_EQ(c.searched.size(), 2u);
}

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

TEST(DataDirectory, ADirectoryNamedLikeTheArchiveIsNotData) {
  TempDir d("dirs");
  std::filesystem::create_directories(d.path / "marovel.yip");  // a directory, not a file
  EXPECT_FALSE(holdsPresentationData(d.path));
  EXPECT_FALSE(holdsPresentationData(d.path / "missing"));
}

}  // namespace
}  // namespace marovel::app
