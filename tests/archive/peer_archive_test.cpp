// Archives written by other tools (Info-ZIP zip, Python's zipfile) read back exactly as those
// tools extract them: whole, at random offsets and lengths, and in sequential pieces. Also with
// every member in zip64 form (zip -fz, Python's force_zip64), its sizes in the zip64 extra field.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include "archive/archive.hpp"
#include "archive_fixtures.hpp"

namespace marovel::archive {
namespace {

using testing::Bytes;

// One peer configuration; pipe and zip64 default to false so most rows need only three fields.
struct PeerCase {
  const char* label;
  bool python;  // false: Info-ZIP zip
  int level;
  bool pipe = false;   // written to a pipe: sizes in data descriptors behind the data
  bool zip64 = false;  // every member in zip64 form
};

std::ostream& operator<<(std::ostream& os, const PeerCase& c) { return os << c.label; }

// Arguments: output ('-' for standard output), level, source directory, and any fourth argument to
// turn on zip64. Each subdirectory becomes an entry ending in '/', files whose names contain
// "stored" are stored and the rest deflated; the zip64 branch writes each member through open with
// force_zip64 and sets the level through _compresslevel.
constexpr const char* kPythonWriter = R"(import os, sys, zipfile
out, level, src, zip64 = sys.argv[1], int(sys.argv[2]), sys.argv[3], len(sys.argv) > 4
with zipfile.ZipFile(sys.stdout.buffer if out == '-' else out, 'w') as z:
    for root, dirs, files in os.walk(src):
        dirs.sort()
        rel = os.path.relpath(root, src)
        if rel != '.':
            z.write(root, rel + '/')
        for f in sorted(files):
            path = os.path.join(root, f)
            name = os.path.relpath(path, src)
            kind = zipfile.ZIP_STORED if 'stored' in f.lower() else zipfile.ZIP_DEFLATED
            if not zip64:
                z.write(path, name, compress_type=kind, compresslevel=level)
                continue
            info = zipfile.ZipInfo.from_file(path, name)
            info.compress_type = kind
            info._compresslevel = level
            with open(path, 'rb') as data, z.open(info, 'w', force_zip64=True) as member:
                member.write(data.read())
)";

constexpr const char* kPythonExtractor = R"(import sys, zipfile
zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])
)";

// The member tree every peer archive is built from.
std::map<std::string, Bytes> memberTree() {
  using namespace testing;
  return {
      {"Sub/Deep/Big.TXT", wordText(1300000, 1)},     // several 32 KB windows
      {"Sub/Deep/exact32k.bin", wordText(32768, 2)},  // ends on a window boundary
      {"Sub/Noise.BIN", noise(100000, 3)},            // incompressible
      {"MixedCase.Raw", wordText(50000, 4)},
      {"stored_words.txt", wordText(70001, 5)},  // python stores this one
      {"empty.dat", {}},
      {"tiny.txt", bytesOf("x")},
  };
}

// The peer's archive and what the peer extracts from it, built once per case.
struct PeerBuild {
  // Holds every file of one case; the PeerBuild lives in the static cache, so the directory lasts
  // for the whole process.
  testing::TempDir dir;
  std::string archivePath;
  std::string extracted;
  // Stays false if writing or extracting fails.
  bool ok = false;
};

const PeerBuild& buildPeer(const PeerCase& c) {
  // Cached by label, so both tests of a case share one build; a failed build is cached too, and
  // later tests fail in SetUp without running the tools again.
  static std::map<std::string, std::unique_ptr<PeerBuild>> built;
  std::unique_ptr<PeerBuild>& slot = built[c.label];
  if (slot) return *slot;
  slot = std::make_unique<PeerBuild>();
  PeerBuild& b = *slot;
  const std::string src = b.dir / "src";
  for (const auto& [name, bytes] : memberTree()) testing::writeFile(src + "/" + name, bytes);
  // An empty folder makes each peer write a directory entry, which the first test requires.
  std::filesystem::create_directories(src + "/Empty Folder");
  // Kept empty to serve as the working directory while the archive is read.
  std::filesystem::create_directories(b.dir / "cwd");
  b.archivePath = b.dir / "peer.yip";
  b.extracted = b.dir / "out";
  using testing::shellQuote;
  if (c.python) {
    testing::writeFile(b.dir / "writer.py", testing::bytesOf(kPythonWriter));
    testing::writeFile(b.dir / "extract.py", testing::bytesOf(kPythonExtractor));
    // In pipe mode the writer sends the archive to '-' and cat writes the file.
    const std::string writer = "python3 " + shellQuote(b.dir / "writer.py") + " " +
                               (c.pipe ? std::string("-") : shellQuote(b.archivePath)) + " " +
                               std::to_string(c.level) + " " + shellQuote(src) + (c.zip64 ? " zip64" : "");
    b.ok = testing::runShell(c.pipe ? writer + " | cat > " + shellQuote(b.archivePath) : writer) == 0 &&
           testing::runShell("python3 " + shellQuote(b.dir / "extract.py") + " " + shellQuote(b.archivePath) +
                             " " + shellQuote(b.extracted)) == 0;
  } else {
    // For zip, "-" writes the archive to standard output; otherwise the path is given and "." adds
    // the source tree.
    const std::string out =
        c.pipe ? "- . | cat > " + shellQuote(b.archivePath) : shellQuote(b.archivePath) + " .";
    // For zipPipe6 this runs "zip -q -r -6 - . | cat > peer.yip" from inside src.
    b.ok = testing::runShell("cd " + shellQuote(src) + " && zip -q -r " + (c.zip64 ? "-fz " : "") + "-" +
                             std::to_string(c.level) + " " + out) == 0 &&
           testing::runShell("unzip -qq -o " + shellQuote(b.archivePath) + " -d " +
                             shellQuote(b.extracted)) == 0;
  }
  return b;
}

class PeerArchive : public ::testing::TestWithParam<PeerCase> {
 protected:
  std::string archivePath;
  std::string extracted;
  std::string emptyDir;

  void SetUp() override {
    // GTEST_SKIP in SetUp skips the test body as well.
    if (!testing::hasPosixShell()) GTEST_SKIP() << testing::kNoPosixShell;
    const PeerBuild& b = buildPeer(GetParam());
    // A fatal failure in SetUp keeps the test body from running.
    ASSERT_TRUE(b.ok) << "the peer tool failed to write or extract the archive";
    archivePath = b.archivePath;
    extracted = b.extracted;
    emptyDir = b.dir / "cwd";
  }
};

TEST_P(PeerArchive, EveryMemberReadsAsThePeerExtractsIt) {
  ArchiveSystem system;
  // An empty working directory, so no loose file takes a member's place.
  testing::ScopedWorkingDirectory cwd(emptyDir);
  const Archive* archive = mountArchive(system, archivePath, 0);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(takeArchiveError(system), 0);

  std::size_t files = 0;
  bool sawDirectory = false;
  // A fixed seed keeps the slices the same on every run.
  std::mt19937 rng(77);
  for (const ArchiveEntry& e : archive->entries) {
    SCOPED_TRACE(e.name);
    // Entries ending in '/' are directories: they must be empty and deliver nothing.
    if (!e.name.empty() && e.name.back() == '/') {
      sawDirectory = true;
      EXPECT_EQ(e.size, 0u);
      EXPECT_EQ(loadWholeFile(system, e.name).delivered, 0u);
      continue;
    }
    ++files;
    // The expected bytes are the peer's own extraction, so the reader is held to what the peer
    // tool produces.
    const Bytes expected = testing::readFile(extracted + "/" + e.name);
    ASSERT_EQ(e.size, expected.size());

    WholeFile whole = loadWholeFile(system, e.name);
    EXPECT_TRUE(whole.complete());
    EXPECT_EQ(whole.bytes, expected);

    ArchiveFile file;
    assignFile(file, e.name);
    openFile(system, file, 1);
    ASSERT_EQ(takeArchiveError(system), 0);
    // Random slices: seek, then one read.
    for (int i = 0; i < 24 && !expected.empty(); ++i) {
      const std::uint32_t offset = rng() % expected.size();
      // Every third slice is 1 to 9 bytes; the others reach up to 70000, enough to span several
      // windows.
      const std::uint32_t length = 1 + rng() % (i % 3 == 0 ? 9 : 70000);
      Bytes got(length, 0xEE);
      std::uint32_t delivered = 0;
      seekFile(system, file, offset);
      ASSERT_EQ(takeArchiveError(system), 0);
      readBlock(system, file, got.data(), length, &delivered);
      ASSERT_EQ(takeArchiveError(system), 0);
      // Near the end the read is cut to what remains: offset 99990 of 100000 with length 50 wants
      // 10.
      const std::uint32_t want = std::min<std::uint32_t>(length, expected.size() - offset);
      ASSERT_EQ(delivered, want) << "offset " << offset;
      ASSERT_TRUE(std::equal(got.begin(), got.begin() + want, expected.begin() + offset))
          << "offset " << offset << " length " << length;
      EXPECT_EQ(filePosition(system, file), offset + want);
    }
    // Sequential pieces from the start give the member again.
    const std::uint32_t piece = expected.size() <= 5000 ? 7 : 4096;
    if (expected.size() <= 200000) {
      seekFile(system, file, 0);
      Bytes joined;
      std::vector<std::uint8_t> buffer(piece);
      for (;;) {
        std::uint32_t delivered = 0;
        readBlock(system, file, buffer.data(), piece, &delivered);
        ASSERT_EQ(takeArchiveError(system), 0);
        // A read that delivers zero bytes marks the end of the member.
        if (delivered == 0) break;
        joined.insert(joined.end(), buffer.begin(), buffer.begin() + delivered);
      }
      EXPECT_EQ(joined, expected);
      EXPECT_TRUE(endOfFile(system, file));
    }
    closeFile(system, file);
    EXPECT_EQ(takeArchiveError(system), 0);
  }
  // Counts only entries not ending in '/', so all seven members of the tree, empty.dat included,
  // must be listed.
  EXPECT_EQ(files, memberTree().size());
  EXPECT_TRUE(sawDirectory);
}

TEST_P(PeerArchive, ListingFollowsHeaderOrderAndMethods) {
  ArchiveSystem system;
  const Archive* archive = mountArchive(system, archivePath, 0);
  ASSERT_NE(archive, nullptr);
  // The archive's name holds only the file name, not the directory it was mounted from.
  EXPECT_EQ(archive->name, "peer.yip");
  EXPECT_EQ(archive->memberCount, static_cast<std::int32_t>(archive->entries.size()));
  std::uint32_t lastOffset = 0;
  int stored = 0;
  int deflated = 0;
  for (const ArchiveEntry& e : archive->entries) {
    // Data offsets must rise strictly, so entries are listed in the order their local headers
    // appear.
    EXPECT_GT(e.dataOffset, lastOffset);
    lastOffset = e.dataOffset;
    // Entries of size 0 (directories and empty.dat) are left out of the method counts.
    if (e.size == 0) continue;
    (e.method == kMethodStored ? stored : deflated)++;
    EXPECT_TRUE(e.method == kMethodStored || e.method == kMethodDeflated) << e.name;
  }
  // Info-ZIP at level 0 stores every member.
  if (!GetParam().python && GetParam().level == 0) {
    EXPECT_EQ(deflated, 0);
  }
  if (GetParam().python) {
    // The Python writer stores stored_words.txt at every level.
    EXPECT_GT(stored, 0);
  }
  // At any level above 0, at least one member is deflated.
  if (GetParam().level > 0) {
    EXPECT_GT(deflated, 0);
  }
}

// Fifteen cases: four levels for each tool, pipe forms at levels 0 and 6, and three zip64 forms.
INSTANTIATE_TEST_SUITE_P(
    Peers, PeerArchive,
    ::testing::Values(PeerCase{"zip0", false, 0}, PeerCase{"zip1", false, 1}, PeerCase{"zip6", false, 6},
                      PeerCase{"zip9", false, 9}, PeerCase{"python0", true, 0}, PeerCase{"python1", true, 1},
                      PeerCase{"python6", true, 6}, PeerCase{"python9", true, 9},
                      PeerCase{"zipPipe0", false, 0, true}, PeerCase{"zipPipe6", false, 6, true},
                      PeerCase{"pythonPipe0", true, 0, true}, PeerCase{"pythonPipe6", true, 6, true},
                      // (zip -fz into a pipe writes an end record that points to a zip64 one it
                      // leaves out; unzip and Python refuse that archive too.)
                      PeerCase{"zip64zip6", false, 6, false, true},
                      PeerCase{"zip64python6", true, 6, false, true},
                      PeerCase{"zip64pythonPipe6", true, 6, true, true}),
    [](const ::testing::TestParamInfo<PeerCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace marovel::archive
