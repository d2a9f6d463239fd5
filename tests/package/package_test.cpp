// The Debian package: built with CPack from this build, unpacked into a scratch root with dpkg -x
// (nothing is installed on the machine), and the unpacked program played headless from there with
// the data the package carries. Its file list, control fields, copyright file and changelog are
// checked against tables. The package is built once (cpack takes a while) and checked in turn.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_paths.hpp"

namespace {

namespace fs = std::filesystem;

struct Ran {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// Runs a shell command and keeps what it printed.
Ran run(const std::string& command) {
  Ran r;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  const int status = ::pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string quoted(const fs::path& p) {
  std::string text(1, '\'');
  text += p.string();
  text += '\'';
  return text;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Everything each package holds, relative to the root it is unpacked into: what the README lists,
// and the copyright file and changelog every Debian package has. Nothing else (no developer tools).
const std::vector<std::string> kProgramFiles = {
    "usr/bin/forge",
    "usr/bin/marovel",
    "usr/bin/yip",
    "usr/share/applications/marovel.desktop",
    "usr/share/doc/marovel/changelog.gz",
    "usr/share/doc/marovel/copyright",
    "usr/share/lintian/overrides/marovel",
    "usr/share/man/man1/forge.1.gz",
    "usr/share/man/man1/yip.1.gz",
    "usr/share/man/man6/marovel.6.gz",
};
const std::vector<std::string> kDataFiles = {
    "usr/share/doc/marovel-data/changelog.gz",
    "usr/share/doc/marovel-data/copyright",
    "usr/share/icons/hicolor/128x128/apps/marovel.png",
    "usr/share/icons/hicolor/16x16/apps/marovel.png",
    "usr/share/icons/hicolor/24x24/apps/marovel.png",
    "usr/share/icons/hicolor/256x256/apps/marovel.png",
    "usr/share/icons/hicolor/32x32/apps/marovel.png",
    "usr/share/icons/hicolor/48x48/apps/marovel.png",
    "usr/share/icons/hicolor/64x64/apps/marovel.png",
    "usr/share/marovel/marovel.yip",
};

// Where the test builds and unpacks the package.
struct Scratch {
  fs::path dir = fs::path(MAROVEL_BINARY_DIR) / "package_test";
  fs::path out = dir / "out";
  fs::path root = dir / "root";
  fs::path work = dir / "work";  // an empty working directory: no data here
};

void expectExactlyTheListedFiles(const fs::path& deb, const fs::path& root,
                                 const std::vector<std::string>& listed) {
  // dpkg-deb lists "./usr/bin/marovel" and the like; directories end in a slash.
  const Ran listing = run("dpkg-deb --fsys-tarfile " + quoted(deb) + " | tar -t");
  EXPECT_EQ(listing.exitCode, 0) << listing.output;
  std::vector<std::string> files;
  std::istringstream lines(listing.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line.back() == '/') continue;
    files.push_back(line.rfind("./", 0) == 0 ? line.substr(2) : line);
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, listed) << deb;
  for (const std::string& file : listed)
    EXPECT_TRUE(fs::is_regular_file(root / file)) << file << " did not unpack";
}

struct FieldCase {
  const char* field;
  std::string value;  // the whole value, or (for Depends) a part that must appear
  bool whole;
};

std::string nativeArchitecture() {
  std::string arch = run("dpkg --print-architecture").output;
  while (!arch.empty() && (arch.back() == '\n' || arch.back() == '\r')) arch.pop_back();
  return arch;
}

void expectFields(const fs::path& deb, const std::vector<FieldCase>& cases) {
  for (const FieldCase& c : cases) {
    const Ran field = run("dpkg-deb -f " + quoted(deb) + " " + c.field);
    EXPECT_EQ(field.exitCode, 0) << field.output;
    std::string value = field.output;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    if (c.whole)
      EXPECT_EQ(value, c.value) << c.field << " of " << deb;
    else
      EXPECT_NE(value.find(c.value), std::string::npos) << c.value << " in " << c.field << ": " << value;
  }
}

void expectControlFields(const fs::path& programs, const fs::path& data) {
  expectFields(programs, {
                             {"Package", "marovel", true},
                             {"Version", MAROVEL_VERSION, true},
                             {"Architecture", nativeArchitecture(), true},
                             {"Section", "video", true},
                             {"Priority", "optional", true},
                             {"Maintainer", "marovel developers <marovel-devel@lists.marovel.org>", true},
                             // The data of the same version, then the libraries the programs link.
                             {"Depends", std::string("marovel-data (= ") + MAROVEL_VERSION + ")", false},
                             {"Depends", "libc6", false},
                             {"Depends", "libsdl2", false},
                             {"Depends", "libopenmpt", false},
                             {"Depends", "zlib1g", false},
                             {"Depends", "libpng", false},
                             {"Depends", "libx11", false},
                         });
  expectFields(data, {
                         {"Package", "marovel-data", true},
                         {"Version", MAROVEL_VERSION, true},
                         {"Architecture", "all", true},
                         {"Section", "video", true},
                         {"Depends", "", true},
                     });
}

void expectMachineReadableCopyright(const fs::path& root) {
  const std::string text = readFile(root / "usr/share/doc/marovel/copyright");
  EXPECT_EQ(text.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
            0u);
  for (const char* part : {"\nFiles: *\n", "\nLicense: Expat\n", "usr/share/marovel/marovel.yip",
                           "\nFiles: usr/bin/marovel\n", "\nLicense: BSD-3-clause\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
}

// The changelog names this version and is gzipped without a file name or time stamp.
void expectChangelog(const fs::path& root) {
  const fs::path changelog = root / "usr/share/doc/marovel/changelog.gz";
  const std::string raw = readFile(changelog);
  if (raw.size() < 10) {
    ADD_FAILURE() << "no changelog";
    return;
  }
  EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>(raw[1]), 0x8b);
  EXPECT_EQ(raw[3] & 0x08, 0) << "a file name in the gzip header";
  EXPECT_EQ(raw.substr(4, 4), std::string(4, '\0')) << "a time stamp in the gzip header";
  const Ran text = run("gzip -dc " + quoted(changelog));
  EXPECT_EQ(text.exitCode, 0) << text.output;
  EXPECT_EQ(text.output.rfind(std::string("marovel (") + MAROVEL_VERSION + ") ", 0), 0u) << text.output;
  EXPECT_NE(text.output.find("\n -- marovel developers <marovel-devel@lists.marovel.org>  "),
            std::string::npos);
}

void expectPlaysFromTheRootWithItsData(const fs::path& root, const fs::path& work) {
  // The data is the built data set, and the packaged yip reads it whole.
  EXPECT_TRUE(readFile(root / "usr/share/marovel/marovel.yip") ==
              readFile(fs::path(MAROVEL_BINARY_DIR) / "data" / "marovel.yip"));
  const Ran check =
      run(quoted(root / "usr/bin/yip") + " check " + quoted(root / "usr/share/marovel/marovel.yip"));
  EXPECT_EQ(check.exitCode, 0) << check.output;

  // The man page is the program's --help; the desktop entry starts the program.
  const Ran page = run("gzip -dc " + quoted(root / "usr/share/man/man6/marovel.6.gz"));
  EXPECT_EQ(page.exitCode, 0) << page.output;
  EXPECT_EQ(page.output.rfind(".TH MAROVEL 6", 0), 0u) << page.output;
  EXPECT_NE(page.output.find("\\-\\-fullscreen"), std::string::npos) << page.output;
  const std::string entry = readFile(root / "usr/share/applications/marovel.desktop");
  EXPECT_NE(entry.find("\nExec=marovel\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=marovel\n"), std::string::npos) << entry;

  // Played from the scratch root, started in an empty directory: it finds the data beside it
  // (share/marovel under its own prefix), plays the last order with the dummy drivers to the
  // song's end and exits 0.
  const Ran play = run("cd " + quoted(work) + " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 " +
                       quoted(root / "usr/bin/marovel") + " --no-vsync --start-order 31 --sync-report");
  EXPECT_EQ(play.exitCode, 0) << play.output;
  EXPECT_NE(play.output.find("sync: 1 order changes seen"), std::string::npos) << play.output;
  EXPECT_EQ(play.output.find("no presentation data"), std::string::npos) << play.output;
}

TEST(Package, BuiltFromThisBuildHoldsTheListedFilesAndPlays) {
#if defined(MAROVEL_TEST_CROSS_BUILD)
  // The unpacked programs are the target's, which this machine cannot start by name; a cross
  // build's package is checked by its own target (make package-arm64, with lintian).
  GTEST_SKIP() << "a cross build's package is not played here";
#endif
  const Scratch s;
  fs::remove_all(s.dir);
  fs::create_directories(s.out);
  fs::create_directories(s.work);
  const Ran pack = run("cpack -G DEB --config " + quoted(fs::path(MAROVEL_BINARY_DIR) / "CPackConfig.cmake") +
                       " -B " + quoted(s.out));
  ASSERT_EQ(pack.exitCode, 0) << pack.output;
  // Two packages: the programs for this architecture and the data for all.
  const fs::path programs = s.out / ("marovel_" MAROVEL_VERSION "_" + nativeArchitecture() + ".deb");
  const fs::path data = s.out / ("marovel-data_" MAROVEL_VERSION "_all.deb");
  ASSERT_TRUE(fs::exists(programs)) << pack.output;
  ASSERT_TRUE(fs::exists(data)) << pack.output;
  for (const fs::path& deb : {programs, data}) {
    const Ran unpack = run("dpkg -x " + quoted(deb) + " " + quoted(s.root));
    ASSERT_EQ(unpack.exitCode, 0) << unpack.output;
  }

  expectExactlyTheListedFiles(programs, s.root, kProgramFiles);
  expectExactlyTheListedFiles(data, s.root, kDataFiles);
  expectControlFields(programs, data);
  expectMachineReadableCopyright(s.root);
  expectChangelog(s.root);
  expectPlaysFromTheRootWithItsData(s.root, s.work);
  fs::remove_all(s.dir);
}

}  // namespace
