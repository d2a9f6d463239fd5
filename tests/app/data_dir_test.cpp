// The data directory: a directory holds the data with marovel.yip, or with every asset as a plain
// file. A few stray assets (a lone marovel.mo3 in the working directory) do not make it the data,
// so the search goes on to the installed data instead of playing a black show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/data_dir.hpp"
#include "app/native/command_line.hpp"

namespace marovel::app {
namespace {

namespace fs = std::filesystem;

// A fresh directory of its own, removed at the end of the scope.
struct ScratchDir {
  // The directory mkdtemp made; the destructor removes it with everything touched into it.
  fs::path path;
  ScratchDir() {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable
    // std::string; path is read from it only after the call has filled it in.
    std::string pattern = (fs::temp_directory_path() / "marovel-datadir-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~ScratchDir() { fs::remove_all(path); }
  // Writes one byte, so every touched file exists and is non-empty; an existing file is truncated
  // and rewritten.
  void touch(const std::string& name) const { std::ofstream(path / name) << "x"; }
};

// The presentation's file names without the archive, so the EveryAsset case reaches the data
// through plain files alone.
std::vector<std::string> assetNames() {
  std::vector<std::string> names;
  for (const std::string& name : presentationFileNames())
    if (name != "marovel.yip") names.push_back(name);
  return names;
}

struct HoldsCase {
  const char* label;
  std::vector<std::string> files;
  bool holds;
};

// Lets gtest print a case by its label instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& os, const HoldsCase& c) { return os << c.label; }

// std::erase drops every element equal to missing; a name not in the list leaves it whole, and the
// case would then expect false for a full set.
std::vector<std::string> allBut(const std::string& missing) {
  std::vector<std::string> names = assetNames();
  std::erase(names, missing);
  return names;
}

class DataDirectoryRule : public ::testing::TestWithParam<HoldsCase> {};

TEST_P(DataDirectoryRule, HoldsTheDataWithTheArchiveOrEveryAsset) {
  ScratchDir d;
  for (const std::string& name : GetParam().files) d.touch(name);
  EXPECT_EQ(holdsPresentationData(d.path), GetParam().holds);
}

// The name generator uses each label as the test name, so labels must stay unique and be valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Table, DataDirectoryRule,
    ::testing::Values(HoldsCase{"Empty", {}, false}, HoldsCase{"ArchiveAlone", {"marovel.yip"}, true},
                      HoldsCase{"ArchiveAndALooseModule", {"marovel.yip", "marovel.mo3"}, true},
                      HoldsCase{"LoneModule", {"marovel.mo3"}, false},
                      HoldsCase{"LoneMesh", {"tk3._3d"}, false}, HoldsCase{"EveryAsset", assetNames(), true},
                      HoldsCase{"EveryAssetButOne", allBut("moo.dat"), false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DataDirectorySearch, AStrayModuleInTheWorkingDirectoryDoesNotHideTheInstalledData) {
  ScratchDir work, installed;
  work.touch("marovel.mo3");
  installed.touch("marovel.yip");
  // The working directory comes first in the list, so the installed one is picked only because a
  // lone module there is rejected.
  const DataDirChoice c = findDataDirectory(std::nullopt, {work.path, installed.path});
  ASSERT_TRUE(c.dir.has_value());
  EXPECT_EQ(*c.dir, installed.path);
}

TEST(DataDirectorySearch, ADataDirectoryWithSomeAssetsSaysWhatIsMissing) {
  ScratchDir d;
  d.touch("marovel.mo3");
  d.touch("tarem._3d");
  // The expected text counts 2 of 30 assets and names moo.dat as missing.
  const DataDirChoice c = findDataDirectory(d.path.string(), {});
  EXPECT_FALSE(c.dir.has_value());
  const std::string message = describeMissingData(c);
  EXPECT_NE(
      message.find(d.path.string() + " (no marovel.yip; 2 of 30 assets as plain files, moo.dat missing)"),
      std::string::npos)
      << message;
}

TEST(DataDirectorySearch, HelpNamesTheDirectoryTheSearchPicks) {
  ScratchDir work;
  work.touch("marovel.yip");
  // The help text reports the directory the search picks from the working directory, so the test
  // moves there and moves back right after the capture, before any check runs.
  const fs::path previous = fs::current_path();
  fs::current_path(work.path);
  ::testing::internal::CaptureStdout();
  std::vector<const char*> args = {"marovel", "--help"};
  const ParseResult r = parseCommandLine(static_cast<int>(args.size()), args.data());
  const std::string out = ::testing::internal::GetCapturedStdout();
  fs::current_path(previous);
  EXPECT_EQ(r.exitCode, 0);
  // Compared with the canonical path because the expected line holds the resolved form.
  EXPECT_NE(out.find("Data directory now: " + fs::canonical(work.path).string() + "\n"), std::string::npos)
      << out;
}

}  // namespace
}  // namespace marovel::app
