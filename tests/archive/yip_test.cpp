// The yip program, run as a process: listing, slices and checks against what Info-ZIP and
// Python see in the same archives, and its failure messages.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive_fixtures.hpp"
#include "test_paths.hpp"

#ifdef MAROVEL_YIP_PATH

namespace marovel::archive {
namespace {

using testing::Bytes;
using testing::shellQuote;

// Holds one finished yip run: the status testing::runShell returned, and yip's standard output and
// error read back as text.
struct YipRun {
  int status;
  std::string out;
  std::string err;
};

// Runs yip with the given (already quoted) arguments from the scratch directory.
YipRun runYip(const testing::TempDir& dir, const std::string& args) {
  // Both streams go to fixed files in the scratch directory, so each call overwrites the last
  // run's output. args is spliced in raw, so one string can carry a command, its operands and its
  // options, split into words by the shell.
  const int status = testing::runShell("cd " + shellQuote(dir.path) + " && " + shellQuote(MAROVEL_YIP_PATH) +
                                       " " + args + " > yip.out 2> yip.err");
  const Bytes out = testing::readFile(dir / "yip.out");
  const Bytes err = testing::readFile(dir / "yip.err");
  return {status, std::string(out.begin(), out.end()), std::string(err.begin(), err.end())};
}

// Reads a file from the scratch directory into a string byte for byte, so outputs compare exactly,
// trailing newlines included.
std::string text(const testing::TempDir& dir, const std::string& name) {
  const Bytes b = testing::readFile(dir / name);
  return std::string(b.begin(), b.end());
}

// Local headers as Python's zipfile sees them: name, method, sizes, data offset.
constexpr const char* kPythonLister = R"(import struct, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
for i in z.infolist():
    z.fp.seek(i.header_offset)
    h = z.fp.read(30)
    n, m = struct.unpack('<HH', h[26:30])
    print(f'{i.filename}\t{i.compress_type}\t{i.compress_size}\t{i.file_size}\t{i.header_offset + 30 + n + m}')
)";

// Each test gets a fresh TempDir holding a small source tree, peer.yip zipped from it by Info-ZIP,
// the Python lister script, and an empty directory for YipCat.
class Yip : public ::testing::Test {
 protected:
  testing::TempDir dir;
  void SetUp() override {
    // Skipping here comes before any shell command, so machines without a POSIX shell skip rather
    // than fail on the zip call below.
    if (!testing::hasPosixShell()) GTEST_SKIP() << testing::kNoPosixShell;
    // Big.txt sits in a subdirectory so its member name carries a slash; the slice cases read as
    // far as byte 299990 of it.
    testing::writeFile(dir / "src/Sub/Big.txt", testing::wordText(300000, 51));
    testing::writeFile(dir / "src/noise.bin", testing::noise(5000, 52));
    // A zero-length file, so listing, cat and check also meet an empty member.
    testing::writeFile(dir / "src/empty.dat", {});
    // zip runs from inside src so member names are relative, such as Sub/Big.txt. With -r it also
    // stores the Sub/ directory, which is why check counts 4 members for three files.
    ASSERT_EQ(testing::runShell("cd " + shellQuote(dir / "src") + " && zip -q -r -9 ../peer.yip ."), 0);
    testing::writeFile(dir / "lister.py", testing::bytesOf(kPythonLister));
    // YipCat runs yip from here, so no loose file named like a member sits in its working
    // directory.
    std::filesystem::create_directories(dir / "empty");
  }
};

// Matching the lister's output byte for byte pins yip's list format: tab-separated name, method,
// compressed size, size and data offset. The offset is the header offset plus the 30 fixed header
// bytes plus the name and extra lengths.
TEST_F(Yip, ListShowsWhatPythonSeesInTheLocalHeaders) {
  const YipRun r = runYip(dir, "list peer.yip");
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(testing::runShell("python3 " + shellQuote(dir / "lister.py") + " " +
                              shellQuote(dir / "peer.yip") + " > " + shellQuote(dir / "py.out")),
            0);
  EXPECT_EQ(r.out, text(dir, "py.out"));
}

TEST_F(Yip, ListEndsWithTheWalkCode) {
  Bytes a;
  testing::appendMember(a, testing::storedMember("one.txt", testing::bytesOf("1")));
  // A stray byte where the next signature should be, so the walk stops there with 259. The listed
  // offset 37 is the 30-byte header plus the 7-byte name one.txt, with no extra field.
  a.push_back('?');
  testing::writeFile(dir / "bad.yip", a);
  const YipRun r = runYip(dir, "list bad.yip");
  EXPECT_EQ(r.status, 1);
  // The walk failure is printed on stdout after the members that were listed, and yip exits with
  // 1.
  EXPECT_EQ(r.out, "one.txt\t0\t1\t1\t37\nyip: walk stopped (259: missing or invalid local file header)\n");
  // A missing archive fails at mount instead: code 2, reported on stderr.
  const YipRun missing = runYip(dir, "list nothing.yip");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "yip: cannot mount nothing.yip (2: file not found)\n");
}

struct SliceCase {
  const char* member;
  const char* options;
  const char* unzipFilter;  // applied to `unzip -p` output
};

// Lets gtest print a case readably in failure messages, as the member name followed at once by its
// options.
std::ostream& operator<<(std::ostream& os, const SliceCase& c) { return os << c.member << c.options; }

class YipCat : public Yip, public ::testing::WithParamInterface<SliceCase> {};

// yip cat and unzip -p run in one shell line joined by &&, so unzip runs only if yip succeeds.
// Where a filter is piped on, the status is that of the pipe's last command.
TEST_P(YipCat, SliceEqualsWhatUnzipExtracts) {
  const SliceCase& c = GetParam();
  // YipRun from an empty directory so no loose file shadows the member.
  const int status = testing::runShell("cd " + shellQuote(dir / "empty") + " && " +
                                       shellQuote(MAROVEL_YIP_PATH) + " cat ../peer.yip " + c.member + " " +
                                       c.options + " > ../cat.out && unzip -p ../peer.yip " + c.member + " " +
                                       c.unzipFilter + " > ../unzip.out");
  ASSERT_EQ(status, 0);
  EXPECT_EQ(text(dir, "cat.out"), text(dir, "unzip.out"));
}

// tail counts bytes from 1, so --offset 100000 corresponds to tail -c +100001, and --length 70000
// to head -c 70000. Without --length, cat reads to the member's end.
INSTANTIATE_TEST_SUITE_P(Slices, YipCat,
                         ::testing::Values(SliceCase{"Sub/Big.txt", "", ""},
                                           SliceCase{"Sub/Big.txt", "--offset 100000 --length 70000",
                                                     "| tail -c +100001 | head -c 70000"},
                                           SliceCase{"Sub/Big.txt", "--offset 299990", "| tail -c +299991"},
                                           SliceCase{"noise.bin", "--length 7", "| head -c 7"},
                                           SliceCase{"empty.dat", "", ""}));

TEST_F(Yip, CatFailuresExitWithTheCodeAndItsMeaning) {
  Bytes a;
  testing::appendMember(a, testing::storedMember("good.txt", testing::bytesOf("good")));
  testing::RawMember bad;
  bad.name = "bad.bin";
  bad.method = 8;
  bad.data = {0x07, 0, 0, 0};  // a final block of the reserved type 3
  bad.compressedSize = 4;
  // The header claims 10 bytes from 4 compressed ones. The member mounts, and the bad block is met
  // only when it is read.
  bad.size = 10;
  testing::appendMember(a, bad);
  // Ends the members with the start of a central directory, unlike the stray byte in the list
  // test.
  testing::appendCentralDirectoryStart(a);
  testing::writeFile(dir / "bad.yip", a);
  struct Expect {
    const char* args;
    const char* err;
  };
  // Each failure must exit with 1, name the operation, member, code and meaning on stderr, and
  // write nothing to stdout.
  for (const Expect& e :
       {Expect{"cat bad.yip bad.bin", "yip: cannot read bad.bin (263: error in the compressed data)\n"},
        Expect{"cat bad.yip nope.txt", "yip: cannot open nope.txt (2: file not found)\n"},
        Expect{"cat bad.yip GOOD.TXT --offset 5",
               "yip: cannot seek to 5 in GOOD.TXT (258: seek outside a packed member)\n"}}) {
    const YipRun r = runYip(dir, e.args);
    EXPECT_EQ(r.status, 1) << e.args;
    EXPECT_EQ(r.err, e.err);
    EXPECT_EQ(r.out, "");
  }
  // Offset 1 and length 2 of "good" give "oo".
  const YipRun good = runYip(dir, "cat bad.yip GOOD.TXT --offset 1 --length 2");
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.out, "oo");
}

// yip cat reads the archive; a plain file of the member's name stands in only with --loose.
TEST_F(Yip, CatReadsTheMemberUnlessLooseFilesAreAskedFor) {
  // A file named like the member, in the directory runYip runs from, but holding different bytes.
  testing::writeFile(dir / "noise.bin", testing::bytesOf("a loose file"));
  const Bytes member = testing::readFile(dir / "src/noise.bin");
  struct Expect {
    const char* args;
    std::string out;
  };
  for (const Expect& e :
       {Expect{"cat peer.yip noise.bin", std::string(member.begin(), member.end())},
        Expect{"cat peer.yip NOISE.BIN --length 5", std::string(member.begin(), member.begin() + 5)},
        Expect{"cat peer.yip noise.bin --loose", "a loose file"},
        Expect{"cat --loose peer.yip noise.bin --offset 2 --length 5", "loose"}}) {
    const YipRun r = runYip(dir, e.args);
    EXPECT_EQ(r.status, 0) << e.args << ": " << r.err;
    EXPECT_EQ(r.out, e.out) << e.args;
  }
  // Without the member, a loose file alone is used only with --loose.
  testing::writeFile(dir / "only-loose.txt", testing::bytesOf("loose only"));
  // The file exists on disk, yet without --loose a name missing from the archive is still "file
  // not found".
  EXPECT_EQ(runYip(dir, "cat peer.yip only-loose.txt").err,
            "yip: cannot open only-loose.txt (2: file not found)\n");
  EXPECT_EQ(runYip(dir, "cat peer.yip only-loose.txt --loose").out, "loose only");
}

// Archives written to a pipe keep their sizes behind the data: list, cat and check see every
// member as unzip does.
TEST_F(Yip, StreamedArchivesListCatAndCheckWhole) {
  // -6 stores the members deflated and -0 stores them raw. Piping through cat keeps zip's output a
  // pipe, so it cannot seek back to fill in sizes and writes them after each member's data.
  for (const char* writer : {"zip -q -r -6 - .", "zip -q -r -0 - ."}) {
    SCOPED_TRACE(writer);
    ASSERT_EQ(testing::runShell("cd " + shellQuote(dir / "src") + " && " + writer + " | cat > ../piped.yip"),
              0);
    const YipRun list = runYip(dir, "list piped.yip");
    EXPECT_EQ(list.status, 0) << list.out;
    // The status alone is not enough: the listing must also carry no walk-stopped line.
    EXPECT_EQ(list.out.find("walk stopped"), std::string::npos) << list.out;
    const YipRun check = runYip(dir, "check piped.yip");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("yip: 4 members checked, 0 problems\n"), std::string::npos) << check.out;
    // Offset 40000 again pairs with tail -c +40001.
    ASSERT_EQ(testing::runShell("cd " + shellQuote(dir.path) + " && " + shellQuote(MAROVEL_YIP_PATH) +
                                " cat piped.yip Sub/Big.txt --offset 40000 > cat.out && unzip -p piped.yip "
                                "Sub/Big.txt | tail -c +40001 > unzip.out"),
              0);
    EXPECT_EQ(text(dir, "cat.out"), text(dir, "unzip.out"));
  }
}

TEST_F(Yip, CheckPassesGoodArchivesAndNamesBadMembers) {
  const YipRun ok = runYip(dir, "check peer.yip");
  EXPECT_EQ(ok.status, 0) << ok.out;
  EXPECT_NE(ok.out.find("yip: 4 members checked, 0 problems\n"), std::string::npos) << ok.out;

  Bytes a;
  // A valid deflated member comes first, so the report must show a good member passing before the
  // bad one.
  testing::appendMember(a, testing::deflatedMember("fine.txt", testing::wordText(2000, 53)));
  testing::RawMember late;  // valid for 40 bytes, then a block of type 3
  late.name = "late.bin";
  late.method = 8;
  testing::BitWriter w;
  // A non-final stored block: one BFINAL bit of 0 and two type bits of 0, then padding to a byte.
  // LEN is 40 and NLEN is its ones' complement in 16 bits, followed by 40 letters cycling from a.
  w.put(0, 1);
  w.put(0, 2);
  w.alignToByte();
  w.put(40, 16);
  w.put(~40u & 0xFFFF, 16);
  for (int i = 0; i < 40; ++i) w.put('a' + i % 26, 8);
  // A final block of the reserved type 3, placed right after the 40 good bytes.
  w.put(1, 1);
  w.put(3, 2);
  w.alignToByte();
  late.data = w.bytes;
  late.compressedSize = static_cast<std::uint32_t>(late.data.size());
  // Claiming 80 bytes forces a whole read past the 40 stored ones and into the bad block.
  late.size = 80;
  testing::appendMember(a, late);
  testing::appendCentralDirectoryStart(a);
  testing::writeFile(dir / "late.yip", a);
  const YipRun bad = runYip(dir, "check late.yip");
  EXPECT_EQ(bad.status, 1);
  // check prints one tab-separated ok or FAIL line per member and exits with 1 if any fails.
  EXPECT_NE(bad.out.find("ok\tfine.txt\n"), std::string::npos) << bad.out;
  EXPECT_NE(bad.out.find("FAIL\tlate.bin\twhole read failed (263: error in the compressed data)\n"),
            std::string::npos)
      << bad.out;
}

// Help goes to stdout with exit 0; rfind at position 0 checks that the text starts with "usage:
// yip".
TEST_F(Yip, EveryCommandHasHelpAndBadUsageExitsWith2) {
  for (const char* args : {"--help", "list --help", "cat --help", "check --help"}) {
    const YipRun r = runYip(dir, args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.out.rfind("usage: yip", 0), 0u) << args;
  }
  for (const char* args :
       {"", "frobnicate", "list", "cat peer.yip", "cat peer.yip x --offset -1", "cat peer.yip --loose"}) {
    const YipRun r = runYip(dir, args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("usage: yip"), std::string::npos) << args;
  }
}

}  // namespace
}  // namespace marovel::archive

#endif  // MAROVEL_YIP_PATH
