// The Debian package: built with CPack from this build, unpacked into a scratch root with dpkg -x
// (nothing is installed on the machine), and the unpacked program played headless from there with
// the data the package carries.
#include <gtest/gtest.h>
#include <sys/wait.h>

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

// What the package must hold, relative to the root it is unpacked into.
const std::vector<std::string> kPackagedFiles = {
    "usr/bin/marovel",
    "usr/bin/yip",
    "usr/bin/forge",
    "usr/share/marovel/marovel.yip",
    "usr/share/applications/marovel.desktop",
    "usr/share/man/man6/marovel.6.gz",
    "usr/share/man/man1/yip.1.gz",
    "usr/share/man/man1/forge.1.gz",
};

TEST(Package, UnpacksIntoAScratchRootAndPlaysFromThereWithItsData) {
  const fs::path scratch = fs::path(MAROVEL_BINARY_DIR) / "package_test";
  const fs::path out = scratch / "out";
  const fs::path root = scratch / "root";
  const fs::path work = scratch / "work";  // an empty working directory: no data here
  fs::remove_all(scratch);
  fs::create_directories(out);
  fs::create_directories(work);

  const Ran pack = run("cpack -G DEB --config " +
                       quoted(fs::path(MAROVEL_BINARY_DIR) / "CPackConfig.cmake") + " -B " +
                       quoted(out));
  ASSERT_EQ(pack.exitCode, 0) << pack.output;
  fs::path deb;
  for (const fs::directory_entry& e : fs::directory_iterator(out))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty()) << pack.output;

  // Depends comes from the libraries the programs link.
  const Ran fields = run("dpkg-deb -f " + quoted(deb) + " Package Depends");
  ASSERT_EQ(fields.exitCode, 0) << fields.output;
  EXPECT_NE(fields.output.find("Package: marovel"), std::string::npos) << fields.output;
  for (const char* library : {"libc6", "libsdl2", "libopenmpt", "zlib1g", "libpng", "libx11"})
    EXPECT_NE(fields.output.find(library), std::string::npos) << library << " in " << fields.output;

  const Ran unpack = run("dpkg -x " + quoted(deb) + " " + quoted(root));
  ASSERT_EQ(unpack.exitCode, 0) << unpack.output;
  for (const std::string& file : kPackagedFiles)
    EXPECT_TRUE(fs::is_regular_file(root / file)) << file << " is not in the package";

  // The data is the built data set, and the packaged yip reads it whole.
  EXPECT_TRUE(readFile(root / "usr/share/marovel/marovel.yip") ==
              readFile(fs::path(MAROVEL_BINARY_DIR) / "data" / "marovel.yip"));
  const Ran check = run(quoted(root / "usr/bin/yip") + " check " +
                        quoted(root / "usr/share/marovel/marovel.yip"));
  EXPECT_EQ(check.exitCode, 0) << check.output;

  // The man page is the program's --help; the desktop entry starts the program.
  const Ran page = run("gzip -dc " + quoted(root / "usr/share/man/man6/marovel.6.gz"));
  EXPECT_EQ(page.exitCode, 0) << page.output;
  EXPECT_EQ(page.output.rfind(".TH MAROVEL 6", 0), 0u) << page.output;
  EXPECT_NE(page.output.find("\\-\\-fullscreen"), std::string::npos) << page.output;
  EXPECT_NE(readFile(root / "usr/share/applications/marovel.desktop").find("\nExec=marovel\n"),
            std::string::npos);

  // Played from the scratch root, started in an empty directory: it finds the data beside it
  // (share/marovel under its own prefix), plays the last order with the dummy drivers to the
  // song's end and exits 0.
  const Ran play = run("cd " + quoted(work) +
                       " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 " +
                       quoted(root / "usr/bin/marovel") + " --no-vsync --start-order 31 --sync-report");
  EXPECT_EQ(play.exitCode, 0) << play.output;
  EXPECT_NE(play.output.find("sync: 1 order changes seen"), std::string::npos) << play.output;
  EXPECT_EQ(play.output.find("no presentation data"), std::string::npos) << play.output;

  fs::remove_all(scratch);
}

}  // namespace
