// The file interface: lookup order between loose files and members, name matching, handle
// states and the codes each operation leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "archive/archive.hpp"
#include "archive_fixtures.hpp"

namespace marovel::archive {
namespace {

using testing::Bytes;
using testing::bytesOf;

const Bytes& bigText() {
  static const Bytes bytes = testing::wordText(70000, 31);
  return bytes;
}

// A working directory with an archive "arc.yip" and loose files that compete with its members.
class FileAccess : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::optional<testing::ScopedWorkingDirectory> cwd;
  ArchiveSystem system;
  bool caseIgnored = false;  // the file system finds "tarem._3d" as "TAREM._3D"

  void SetUp() override {
    Bytes a;
    testing::appendMember(a, testing::storedMember("tarem._3d", bytesOf("member tarem")));
    testing::appendMember(a, testing::deflatedMember("sub/x.raw", bigText()));
    testing::RawMember ten = testing::storedMember("ten.bin", bytesOf("0123456789"));
    ten.time = 0x1234;
    ten.date = 0x5678;
    testing::appendMember(a, ten);
    testing::appendMember(a, testing::deflatedMember("ten8.bin", bytesOf("0123456789")));
    testing::appendMember(a, testing::storedMember(".hidden.raw", bytesOf("member hidden")));
    testing::appendMember(a, testing::storedMember("Dup.txt", bytesOf("first")));
    testing::appendMember(a, testing::storedMember("dup.TXT", bytesOf("second")));
    testing::appendMember(a, testing::storedMember("a/b.txt", bytesOf("slash first")));
    testing::appendMember(a, testing::storedMember("A\\B.TXT", bytesOf("slash second")));
    testing::appendMember(a, testing::storedMember("dirname", bytesOf("member dirname")));
    testing::appendMember(a, testing::storedMember("fifo", bytesOf("member fifo")));
    testing::appendMember(a, testing::storedMember("readonly.txt", bytesOf("member ro")));
    testing::appendCentralDirectoryStart(a);
    testing::writeFile(dir / "arc.yip", a);

    testing::writeFile(dir / "tarem._3d", bytesOf("loose tarem"));
    caseIgnored = std::filesystem::exists(dir / "TAREM._3D");
    testing::writeFile(dir / ".hidden.raw", bytesOf("loose hidden"));
    testing::writeFile(dir / "lsub/loose.txt", bytesOf("loose in lsub"));
    testing::writeFile(dir / "readonly.txt", bytesOf("loose ro"));
    ::chmod((dir / "readonly.txt").c_str(), 0444);
    std::filesystem::create_directories(dir / "dirname");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);

    cwd.emplace(dir.path);
    ASSERT_NE(mountArchive(system, "arc.yip", 0), nullptr);
    ASSERT_EQ(takeArchiveError(system), 0);
  }

  void TearDown() override { cwd.reset(); }
};

struct LookupCase {
  const char* request;
  const char* content;  // nullptr: not found (code 2)
  // What a file system that ignores case finds instead (Windows's): the loose file of the same
  // name in other letters. nullptr: the same as content.
  const char* contentWhereCaseIsIgnored = nullptr;
};

std::ostream& operator<<(std::ostream& os, const LookupCase& c) { return os << c.request; }

class Lookup : public FileAccess, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(Lookup, FindsTheRightFile) {
  const LookupCase& c = GetParam();
  const WholeFile f = loadWholeFile(system, c.request);
  if (c.content == nullptr) {
    EXPECT_EQ(f.openError, 2);
    EXPECT_EQ(f.size, 0u);
    return;
  }
  EXPECT_EQ(f.openError, 0);
  EXPECT_TRUE(f.complete());
  const char* expected =
      caseIgnored && c.contentWhereCaseIsIgnored != nullptr ? c.contentWhereCaseIsIgnored : c.content;
  EXPECT_EQ(std::string(f.bytes.begin(), f.bytes.end()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Lookup,
    ::testing::Values(LookupCase{"tarem._3d", "loose tarem"},  // a loose file beats the member
                      // loose names are exact on POSIX; members are not
                      LookupCase{"TAREM._3D", "member tarem", "loose tarem"},
                      LookupCase{"Tarem._3D", "member tarem", "loose tarem"},
                      LookupCase{".hidden.raw", "member hidden"},  // a hidden loose file is passed over
                      LookupCase{"x.raw", nullptr},                // no matching on the last component
                      LookupCase{"/sub/x.raw", nullptr},           // nor removal of separators
                      LookupCase{"./sub/x.raw", nullptr},
                      LookupCase{"DUP.TXT", "first"},  // the earlier of two look-alikes wins
                      LookupCase{"dup.TXT", "first"}, LookupCase{"A/B.TXT", "slash first"},
                      LookupCase{"a\\b.txt", "slash first"},
                      LookupCase{"dirname", "member dirname"},         // a directory is not an ordinary file
                      LookupCase{"fifo", "member fifo"},               // nor is a fifo
                      LookupCase{"readonly.txt", "loose ro"},          // read-only loose files open
                      LookupCase{"lsub\\loose.txt", "loose in lsub"},  // either separator finds loose files
                      LookupCase{"missing.raw", nullptr}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(FileAccess, MemberNamesMatchRegardlessOfCaseAndSlashDirection) {
  for (const char* name : {"sub/x.raw", "SUB\\X.RAW", "Sub/X.Raw", "sub\\x.raw"}) {
    const WholeFile f = loadWholeFile(system, name);
    EXPECT_TRUE(f.complete()) << name;
    EXPECT_EQ(f.bytes, bigText()) << name;
  }
  const EntryLocation found = findEntry(system, "SUB\\X.RAW");
  ASSERT_TRUE(found);
  EXPECT_EQ(found.entry->name, "sub/x.raw");
  EXPECT_EQ(normaliseMemberName("a/b\xE9z.Txt"), "A\\B\xE9Z.TXT");
}

class ShortMember : public FileAccess, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShortMember, ReadReachingPastTheEndDeliversTheRest) {
  ArchiveFile f;
  assignFile(f, GetParam());
  openFile(system, f, 1);
  ASSERT_EQ(takeArchiveError(system), 0);
  seekFile(system, f, 6);
  char buffer[10] = {};
  std::uint32_t delivered = 0;
  readBlock(system, f, buffer, 10, &delivered);
  EXPECT_EQ(takeArchiveError(system), 0);
  EXPECT_EQ(delivered, 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(filePosition(system, f), 10u);
  EXPECT_TRUE(endOfFile(system, f));
  delivered = 99;
  readBlock(system, f, buffer, 10, &delivered);
  EXPECT_EQ(takeArchiveError(system), 0);
  EXPECT_EQ(delivered, 0u);
  // Seeking to exactly the size is allowed; one byte further is not.
  seekFile(system, f, 10);
  EXPECT_EQ(takeArchiveError(system), 0);
  seekFile(system, f, 3);
  seekFile(system, f, 11);
  EXPECT_EQ(takeArchiveError(system), 258);
  EXPECT_EQ(filePosition(system, f), 3u);
  // Closed and opened again, the member reads from its start.
  closeFile(system, f);
  EXPECT_EQ(takeArchiveError(system), 0);
  openFile(system, f, 1);
  readBlock(system, f, buffer, 3, &delivered);
  EXPECT_EQ(std::string(buffer, 3), "012");
  // Record size 4: sizes and counts in records, seeks in bytes.
  closeFile(system, f);
  openFile(system, f, 4);
  EXPECT_EQ(fileSize(system, f), 2u);
  readBlock(system, f, buffer, 2, &delivered);
  EXPECT_EQ(delivered, 2u);
  EXPECT_EQ(std::string(buffer, 8), "01234567");
  readBlock(system, f, buffer, 2, &delivered);
  EXPECT_EQ(delivered, 0u);  // two bytes arrived: no whole record
  closeFile(system, f);
}

INSTANTIATE_TEST_SUITE_P(StoredAndDeflated, ShortMember, ::testing::Values("ten.bin", "ten8.bin"));

TEST_F(FileAccess, HandleRecordsShowTheirState) {
  ArchiveFile f;
  EXPECT_EQ(f.handle, kHandleNeverAssigned);
  assignFile(f, "TEN.BIN");  // no loose file has this name in any letters
  EXPECT_EQ(f.handle, kHandleNone);
  EXPECT_EQ(f.mode, kModeClosed);
  openFile(system, f, 1);
  EXPECT_EQ(f.handle, kHandleMember);
  EXPECT_EQ(f.mode, kModeMember);
  EXPECT_EQ(f.userData[15], kMemberMarker);
  EXPECT_STREQ(f.name.data(), "TEN.BIN");  // as passed in, not normalised
  ASSERT_NE(memberCursorOf(f), nullptr);
  EXPECT_EQ(memberCursorOf(f)->size, 10u);
  closeFile(system, f);
  EXPECT_EQ(f.mode, kModeClosed);
  EXPECT_EQ(memberCursorOf(f), nullptr);

  assignFile(f, "tarem._3d");
  openFile(system, f, 1);
  EXPECT_EQ(takeArchiveError(system), 0);
  EXPECT_EQ(f.mode, kModeInput);
  EXPECT_GT(f.handle, 0);
  EXPECT_EQ(f.userData[15], 0);
  EXPECT_EQ(fileSize(system, f), 11u);
  seekFile(system, f, 6);
  char buffer[16] = {};
  std::uint32_t delivered = 0;
  readBlock(system, f, buffer, 16, &delivered);
  EXPECT_EQ(takeArchiveError(system), 0);
  EXPECT_EQ(std::string(buffer, delivered), "tarem");
  EXPECT_EQ(filePosition(system, f), 11u);
  EXPECT_TRUE(endOfFile(system, f));
  closeFile(system, f);
  EXPECT_EQ(takeArchiveError(system), 0);
  // A closed plain handle is "not open".
  readBlock(system, f, buffer, 1, &delivered);
  EXPECT_EQ(takeArchiveError(system), 103);
}

TEST_F(FileAccess, NeverAssignedHandleGivesNotOpen) {
  ArchiveFile f;
  char buffer[4];
  readBlock(system, f, buffer, 4);
  EXPECT_EQ(takeArchiveError(system), 103);
  seekFile(system, f, 0);
  EXPECT_EQ(takeArchiveError(system), 103);
  EXPECT_FALSE(endOfFile(system, f));
  EXPECT_EQ(takeArchiveError(system), 103);
  closeFile(system, f);
  EXPECT_EQ(takeArchiveError(system), 103);
}

TEST_F(FileAccess, CodesFollowEachOperation) {
  ArchiveFile missing;
  assignFile(missing, "missing.raw");
  openFile(system, missing, 1);
  EXPECT_EQ(system.archiveError, 2);
  // fileSize neither clears nor sets the code, but leaves "not open" pending.
  EXPECT_EQ(fileSize(system, missing), 0u);
  EXPECT_EQ(system.archiveError, 2);
  EXPECT_EQ(takeArchiveError(system), 103);
  EXPECT_EQ(takeArchiveError(system), 0);

  openFile(system, missing, 1);
  EXPECT_EQ(takeArchiveError(system), 2);
  EXPECT_EQ(takeArchiveError(system), 0);

  // Each operation starts from 0.
  openFile(system, missing, 1);
  ArchiveFile ten;
  assignFile(ten, "ten.bin");
  openFile(system, ten, 1);
  char buffer[4];
  readBlock(system, ten, buffer, 4);
  EXPECT_EQ(system.archiveError, 0);
  closeFile(system, ten);
}

TEST_F(FileAccess, WholeFileHelpers) {
  const WholeFile missing = loadWholeFile(system, "missing.raw");
  EXPECT_EQ(missing.openError, 2);
  EXPECT_EQ(missing.size, 0u);
  EXPECT_TRUE(missing.bytes.empty());
  EXPECT_EQ(system.archiveError, 103);  // left by the close of the handle that never opened
  EXPECT_EQ(queryFileSize(system, "missing.raw"), 0u);
  EXPECT_EQ(queryFileSize(system, "sub/x.raw"), bigText().size());
  EXPECT_EQ(queryFileSize(system, "tarem._3d"), 11u);  // the loose file
  const EntryLocation ten = findEntry(system, "ten.bin");
  ASSERT_TRUE(ten);
  EXPECT_EQ(ten.entry->dosDateTime, 0x56781234u);
}

TEST_F(FileAccess, InterleavedReadsOfTwoMembersKeepTheirOwnPositions) {
  ArchiveFile big;
  ArchiveFile ten;
  assignFile(big, "sub/x.raw");
  assignFile(ten, "ten.bin");
  openFile(system, big, 1);
  openFile(system, ten, 1);
  Bytes joined;
  for (int i = 0; i < 4; ++i) {
    std::uint8_t piece[17500];
    std::uint32_t delivered = 0;
    readBlock(system, big, piece, sizeof piece, &delivered);
    joined.insert(joined.end(), piece, piece + delivered);
    char digit = 0;
    readBlock(system, ten, &digit, 1, &delivered);
    EXPECT_EQ(digit, '0' + i);
  }
  EXPECT_EQ(joined, bigText());
  closeFile(system, big);
  closeFile(system, ten);
}

struct UnopenedCase {
  const char* label;
  void (*make)(const std::string& path);  // puts something that does not open at path
  std::int32_t code;
};

std::ostream& operator<<(std::ostream& os, const UnopenedCase& c) { return os << c.label; }

const UnopenedCase kUnopened[] = {
    {"Missing", [](const std::string&) {}, 2},
    {"Directory", [](const std::string& p) { std::filesystem::create_directory(p); }, 21},     // EISDIR
    {"SymlinkLoop", [](const std::string& p) { std::filesystem::create_symlink(p, p); }, 40},  // ELOOP
    {"NoPermission",
     [](const std::string& p) {
       testing::writeFile(p, bytesOf("PK"));
       ::chmod(p.c_str(), 0);
     },
     13},  // EACCES, for a user without the capability to read past it
};

class UnopenedArchive : public ::testing::TestWithParam<UnopenedCase> {};

// An archive that does not open gives its open error, and so does every member looked for
// afterwards that is nowhere else (it may be in that archive), not "not found".
TEST_P(UnopenedArchive, MembersFoundNowhereGiveItsOpenError) {
  const UnopenedCase& c = GetParam();
  testing::TempDir dir;
  const std::string path = dir / "marovel.yip";
  try {
    c.make(path);
  } catch (const std::filesystem::filesystem_error& e) {
    // Windows makes no symbolic link without a privilege most users lack.
    if (e.code() != std::errc::function_not_supported && e.code() != std::errc::operation_not_permitted)
      throw;
    GTEST_SKIP() << "this system cannot make the case: " << e.what();
  }
  if (c.code == 13 && ::access(path.c_str(), R_OK) == 0)
    GTEST_SKIP() << "permissions do not keep this user out";
  ArchiveSystem system;
  EXPECT_EQ(mountArchive(system, path, 0), nullptr);
  EXPECT_EQ(takeArchiveError(system), c.code);
  EXPECT_TRUE(system.mounted.empty());
  // Loose files still open; everything else gives the archive's code.
  testing::writeFile(dir / "loose.raw", bytesOf("loose"));
  EXPECT_TRUE(loadWholeFile(system, dir / "loose.raw").complete());
  EXPECT_EQ(loadWholeFile(system, "tarem._3d").openError, c.code);
  EXPECT_FALSE(findEntry(system, "tarem._3d"));
  // Also beside an archive that opened but does not hold the name.
  testing::ZipBuilder z;
  z.add(testing::storedMember("other.txt", bytesOf("other")));
  testing::writeFile(dir / "other.yip", z.finish());
  ASSERT_NE(mountArchive(system, dir / "other.yip", 0), nullptr);
  EXPECT_EQ(loadWholeFile(system, "tarem._3d").openError, c.code);
  EXPECT_EQ(loadWholeFile(system, "other.txt").bytes, bytesOf("other"));
}

INSTANTIATE_TEST_SUITE_P(Table, UnopenedArchive, ::testing::ValuesIn(kUnopened),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Mounting, PrefixOptionAndMountOrder) {
  testing::TempDir dir;
  testing::ScopedWorkingDirectory cwd(dir.path);
  Bytes first;
  testing::appendMember(first, testing::storedMember("tarem._3d", bytesOf("first archive")));
  testing::appendMember(first, testing::storedMember("only1.txt", bytesOf("one")));
  testing::appendCentralDirectoryStart(first);
  Bytes second;
  testing::appendMember(second, testing::storedMember("tarem._3d", bytesOf("second archive")));
  testing::appendMember(second, testing::storedMember("only2.txt", bytesOf("two")));
  testing::appendCentralDirectoryStart(second);
  testing::writeFile(dir / "data/marovel.yip", first);
  testing::writeFile(dir / "more.yip", second);

  ArchiveSystem system;
  const Archive* prefixed = mountArchive(system, "data/marovel.yip", 1);
  ASSERT_NE(prefixed, nullptr);
  EXPECT_EQ(prefixed->name, "marovel.yip");
  EXPECT_EQ(prefixed->entries.at(0).name, "marovel\\tarem._3d");
  ASSERT_NE(mountArchive(system, "more.yip", 0), nullptr);
  const WholeFile viaPrefix = loadWholeFile(system, "MAROVEL/TAREM._3D");
  EXPECT_EQ(viaPrefix.bytes, bytesOf("first archive"));
  EXPECT_EQ(loadWholeFile(system, "tarem._3d").bytes, bytesOf("second archive"));
  EXPECT_EQ(loadWholeFile(system, "only2.txt").bytes, bytesOf("two"));

  ArchiveSystem plain;
  mountArchive(plain, "data/marovel.yip", 0);
  mountArchive(plain, "more.yip", 0);
  EXPECT_EQ(loadWholeFile(plain, "tarem._3d").bytes, bytesOf("first archive"));  // first mounted wins
}

}  // namespace
}  // namespace marovel::archive
