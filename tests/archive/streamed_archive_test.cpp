// Archives whose members keep their sizes in a data descriptor after the data (flag bit 3), as
// streaming writers make them: the sizes come from the central directory, every member reads
// whole and in slices, and members the reader cannot serve (encrypted, other methods) are listed
// but refused with their code, never read as wrong bytes. Zip64 members: zip64_archive_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/archive.hpp"
#include "archive_fixtures.hpp"

namespace marovel::archive {
namespace {

using testing::Bytes;
using testing::RawMember;
using testing::readRange;
using testing::SizesAt;

const Bytes& streamedContent() {
  static const Bytes bytes = testing::wordText(100000, 61);  // several 32 KB windows
  return bytes;
}

// An archive in a scratch directory that is also the working one (nothing loose beside it).
struct MountedArchive {
  testing::TempDir dir;
  testing::ScopedWorkingDirectory cwd{dir.path};
  ArchiveSystem system;
  const Archive* archive = nullptr;
  std::int32_t walkCode = -1;
  explicit MountedArchive(const Bytes& bytes) {
    testing::writeFile(dir / "case.yip", bytes);
    archive = mountArchive(system, "case.yip", 0);
    walkCode = takeArchiveError(system);
  }
};

struct StreamedCase {
  const char* label;
  SizesAt sizes;
  bool deflated;
};

std::ostream& operator<<(std::ostream& os, const StreamedCase& c) { return os << c.label; }

class StreamedMember : public ::testing::TestWithParam<StreamedCase> {};

TEST_P(StreamedMember, ReadsWholeAndInSlicesAndTheWalkGoesOn) {
  const StreamedCase& c = GetParam();
  testing::ZipBuilder z;
  z.add(testing::storedMember("first.txt", testing::bytesOf("first")), c.sizes);
  z.add(c.deflated ? testing::deflatedMember("Sub/streamed.txt", streamedContent())
                   : testing::storedMember("Sub/streamed.txt", streamedContent()),
        c.sizes);
  z.add(testing::storedMember("empty.dat", {}), c.sizes);
  z.add(testing::deflatedMember("last.txt", testing::bytesOf("last member")));
  MountedArchive a(z.finish());
  ASSERT_NE(a.archive, nullptr);
  EXPECT_EQ(a.walkCode, 0);
  ASSERT_EQ(a.archive->entries.size(), 4u);
  EXPECT_EQ(a.archive->memberCount, 4);
  const ArchiveEntry& e = a.archive->entries[1];
  EXPECT_EQ(e.size, streamedContent().size());
  EXPECT_EQ(e.compressedSize, z.records[1].compressedSize);
  EXPECT_EQ(e.dataOffset, z.records[1].localOffset + 30 + e.name.size());

  const WholeFile whole = loadWholeFile(a.system, "sub\\STREAMED.TXT");
  EXPECT_TRUE(whole.complete());
  EXPECT_EQ(whole.bytes, streamedContent());
  // Slices across the window boundaries, then pieces of 1, 7 and 4096 bytes from the start.
  Bytes out;
  for (const auto& [offset, count] :
       {std::pair{0u, 1u}, std::pair{32760u, 20u}, std::pair{65535u, 3u}, std::pair{99990u, 100u}}) {
    ASSERT_EQ(readRange(a.system, "Sub/streamed.txt", offset, count, out), 0);
    const std::size_t want = std::min<std::size_t>(count, streamedContent().size() - offset);
    ASSERT_EQ(out.size(), want);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), streamedContent().begin() + offset)) << offset;
  }
  for (std::uint32_t piece : {1u, 7u, 4096u}) {
    ArchiveFile file;
    assignFile(file, "Sub/streamed.txt");
    openFile(a.system, file, 1);
    Bytes joined;
    Bytes buffer(piece);
    const std::size_t limit = piece == 4096 ? streamedContent().size() : 3000;
    while (joined.size() < limit) {
      std::uint32_t delivered = 0;
      readBlock(a.system, file, buffer.data(), piece, &delivered);
      ASSERT_EQ(takeArchiveError(a.system), 0);
      if (delivered == 0) break;
      joined.insert(joined.end(), buffer.begin(), buffer.begin() + delivered);
    }
    EXPECT_TRUE(std::equal(joined.begin(), joined.end(), streamedContent().begin())) << piece;
  }
  EXPECT_EQ(loadWholeFile(a.system, "first.txt").bytes, testing::bytesOf("first"));
  EXPECT_TRUE(loadWholeFile(a.system, "empty.dat").complete());
  EXPECT_EQ(loadWholeFile(a.system, "last.txt").bytes, testing::bytesOf("last member"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, StreamedMember,
    ::testing::Values(StreamedCase{"DeflatedWithSignature", SizesAt::Descriptor, true},
                      StreamedCase{"DeflatedWithoutSignature", SizesAt::DescriptorWithoutSignature, true},
                      StreamedCase{"StoredWithSignature", SizesAt::Descriptor, false},
                      StreamedCase{"StoredWithoutSignature", SizesAt::DescriptorWithoutSignature, false},
                      StreamedCase{"DeflatedWideDescriptor", SizesAt::WideDescriptor, true}),
    [](const auto& info) { return std::string(info.param.label); });

struct RefusedCase {
  const char* label;
  RawMember (*member)();
  SizesAt sizes;
  std::int32_t code;
};

std::ostream& operator<<(std::ostream& os, const RefusedCase& c) { return os << c.label; }

RawMember encrypted() {
  RawMember m = testing::storedMember("odd.bin", testing::noise(600, 62));  // 12 header bytes, then data
  m.flags = 0x0001;
  return m;
}

RawMember encryptedDeflated() {
  RawMember m = testing::deflatedMember("odd.bin", testing::wordText(3000, 63));
  m.flags = 0x0001;
  return m;
}

RawMember bzip2() {
  RawMember m = testing::storedMember("odd.bin", testing::bytesOf("BZh91AY&SY and so on"));
  m.method = 12;
  return m;
}

const RefusedCase kRefusedCases[] = {
    {"EncryptedInHeader", encrypted, SizesAt::Header, kErrorEncrypted},
    {"EncryptedStreamed", encryptedDeflated, SizesAt::Descriptor, kErrorEncrypted},
    {"OtherMethodStreamed", bzip2, SizesAt::Descriptor, kErrorUnsupportedMethod},
};

class RefusedMember : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedMember, IsListedButEveryReadGivesItsCode) {
  const RefusedCase& c = GetParam();
  testing::ZipBuilder z;
  z.add(testing::deflatedMember("before.txt", testing::bytesOf("before")));
  z.add(c.member(), c.sizes);
  z.add(testing::storedMember("after.txt", testing::bytesOf("after")));
  MountedArchive a(z.finish());
  ASSERT_NE(a.archive, nullptr);
  EXPECT_EQ(a.walkCode, 0);
  ASSERT_EQ(a.archive->entries.size(), 3u);
  const ArchiveEntry& e = a.archive->entries[1];
  EXPECT_EQ(e.size, z.records[1].size);

  Bytes out;
  EXPECT_EQ(readRange(a.system, "odd.bin", 0, e.size, out), c.code);
  EXPECT_EQ(readRange(a.system, "odd.bin", 1, 1, out), c.code);
  const WholeFile whole = loadWholeFile(a.system, "odd.bin");
  EXPECT_EQ(whole.readError, c.code);
  EXPECT_TRUE(whole.bytes.empty());
  EXPECT_EQ(loadWholeFile(a.system, "before.txt").bytes, testing::bytesOf("before"));
  EXPECT_EQ(loadWholeFile(a.system, "after.txt").bytes, testing::bytesOf("after"));
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedMember, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A central directory behind a comment, and one whose members carry comments and extra fields:
// the end record is found from the back, the records are read whole.
TEST(StreamedArchive, EndRecordBehindAComment) {
  testing::ZipBuilder z;
  z.add(testing::deflatedMember("a.txt", testing::wordText(5000, 66)), SizesAt::Descriptor);
  z.add(testing::deflatedMember("b.txt", testing::wordText(7000, 67)), SizesAt::Descriptor);
  Bytes bytes = z.finish();
  // A comment that itself holds an end-record signature a backward scan meets first.
  const Bytes comment = testing::bytesOf("PK\x05\x06 is how an end record starts");
  bytes[bytes.size() - 2] = static_cast<std::uint8_t>(comment.size());
  bytes.insert(bytes.end(), comment.begin(), comment.end());
  MountedArchive a(bytes);
  EXPECT_EQ(a.walkCode, 0);
  EXPECT_EQ(loadWholeFile(a.system, "a.txt").bytes, testing::wordText(5000, 66));
  EXPECT_EQ(loadWholeFile(a.system, "b.txt").bytes, testing::wordText(7000, 67));
}

}  // namespace
}  // namespace marovel::archive
