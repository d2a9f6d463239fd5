// Malformed and hostile archives: every one mounts or fails with its code, never reads out of
// bounds, and the entries walked before the fault stay usable.
#include <gtest/gtest.h>

#include <functional>

#include "archive/archive.hpp"
#include "archive_fixtures.hpp"

namespace marovel::archive {
namespace {

using testing::Bytes;
using testing::RawMember;
using testing::readRange;

// Built on the first call and kept for the process, so every case compares good.txt against the
// same bytes.
const Bytes& goodContent() {
  static const Bytes bytes = testing::wordText(5000, 11);
  return bytes;
}

// Every archive in the walk table starts with this member.
Bytes startWithGoodMember() {
  Bytes archive;
  testing::appendMember(archive, testing::deflatedMember("good.txt", goodContent()));
  return archive;
}

// good.txt, a deflated member whose sizes follow its data, and a stored member after it.
testing::ZipBuilder streamedArchive(testing::SizesAt sizes) {
  testing::ZipBuilder z;
  z.add(testing::deflatedMember("good.txt", goodContent()));
  // Only this member gets a SizesAt choice and it is added second, so records[1] in the cases
  // built from this helper is always streamed.txt's central record.
  z.add(testing::deflatedMember("streamed.txt", testing::wordText(3000, 12)), sizes);
  z.add(testing::storedMember("after.txt", testing::bytesOf("after")));
  return z;
}

// The name is nameLength copies of 'n', so only its length varies in the 255 and 256 cases.
RawMember namedMember(std::size_t nameLength) {
  return testing::storedMember(std::string(nameLength, 'n'), testing::bytesOf("named"));
}

// One row of the walk table: build makes the archive bytes, walkCode is what takeArchiveError must
// give right after mounting, and entries is how many members the walk must list.
struct WalkCase {
  const char* label;
  std::function<Bytes()> build;
  std::int32_t walkCode;
  std::size_t entries;  // entries listed; the first (when any) is good.txt and must read back
};

// Lets gtest print a failing case by its label.
std::ostream& operator<<(std::ostream& os, const WalkCase& c) { return os << c.label; }

const WalkCase kWalkCases[] = {
    {"CentralDirectoryFirst",
     [] {
       Bytes a;
       // An archive that begins with its central directory holds no members; the row expects code
       // 0 and no entries, so this counts as an empty archive, not a fault.
       testing::appendCentralDirectoryStart(a);
       return a;
     },
     0, 0},
    {"NotAnArchive", [] { return testing::bytesOf("just some text, no headers at all\n"); }, 259, 0},
    {"EmptyFile", [] { return Bytes{}; }, 259, 0},
    {"EndOfFileWhereHeaderDue", [] { return startWithGoodMember(); }, 259, 1},
    {"GarbageAfterMember",
     [] {
       Bytes a = startWithGoodMember();
       // Nine bytes ('X' then eight zeros) sit where the next header is due; the walk stops with
       // 259 and good.txt stays listed.
       a.push_back('X');
       a.resize(a.size() + 8);
       return a;
     },
     259, 1},
    {"TruncatedHeader",
     [] {
       Bytes a = startWithGoodMember();
       Bytes next;
       testing::appendMember(next, testing::storedMember("cut.txt", testing::bytesOf("abc")));
       // Only the first 20 bytes of cut.txt's header are kept, fewer than the 30 of a local
       // header, so the walk must stop without reading past the end of the file.
       a.insert(a.end(), next.begin(), next.begin() + 20);
       return a;
     },
     259, 1},
    {"NameOf255Accepted",
     [] {
       Bytes a = startWithGoodMember();
       // 255 is the longest name accepted: the member is listed (2 entries) and the walk ends
       // cleanly at the central directory.
       testing::appendMember(a, namedMember(255));
       testing::appendCentralDirectoryStart(a);
       return a;
     },
     0, 2},
    {"NameOf256Refused",
     [] {
       Bytes a = startWithGoodMember();
       // One byte over the limit: the walk stops with 260 before this member, leaving only
       // good.txt.
       testing::appendMember(a, namedMember(256));
       testing::appendCentralDirectoryStart(a);
       return a;
     },
     260, 1},
    {"ExtraOf255Accepted",
     [] {
       Bytes a = startWithGoodMember();
       RawMember m = testing::storedMember("extra.txt", testing::bytesOf("e"));
       // Same boundary as the name cases, for the extra field: 255 bytes are listed, 256 stop the
       // walk with 260.
       m.extra.assign(255, 0xAB);
       testing::appendMember(a, m);
       testing::appendCentralDirectoryStart(a);
       return a;
     },
     0, 2},
    {"ExtraOf256Refused",
     [] {
       Bytes a = startWithGoodMember();
       RawMember m = testing::storedMember("extra.txt", testing::bytesOf("e"));
       m.extra.assign(256, 0xAB);
       testing::appendMember(a, m);
       testing::appendCentralDirectoryStart(a);
       return a;
     },
     260, 1},
    {"DataDescriptorWithoutCentralDirectory",
     [] {
       // The sizes follow the data and no end record says where the central directory is: the
       // walk stops before the member instead of listing it empty.
       Bytes a = startWithGoodMember();
       RawMember m = testing::deflatedMember("streamed.txt", testing::wordText(3000, 12));
       // Flag bit 3 (0x0008) defers the sizes, so the local header alone cannot tell where this
       // member's data ends.
       m.flags = 0x0008;
       m.compressedSize = m.size = 0;  // the sizes follow the data instead
       testing::appendMember(a, m);
       const Bytes descriptor = {0x50, 0x4B, 0x07, 0x08, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
       a.insert(a.end(), descriptor.begin(), descriptor.end());
       testing::appendCentralDirectoryStart(a);
       return a;
     },
     267, 1},
    {"DescriptorWithSignature", [] { return streamedArchive(testing::SizesAt::Descriptor).finish(); }, 0, 3},
    {"DescriptorWithoutSignature",
     [] { return streamedArchive(testing::SizesAt::DescriptorWithoutSignature).finish(); }, 0, 3},
    {"CentralDirectoryLacksTheMember",
     [] {
       // finish() writes the central directory from records, so editing records[1] first makes the
       // directory disagree with streamed.txt's local header; one byte off, the record points at
       // no header, and the walk stops with 268 before streamed.txt.
       testing::ZipBuilder z = streamedArchive(testing::SizesAt::Descriptor);
       z.records[1].localOffset += 1;
       return z.finish();
     },
     268, 1},
    {"CentralNameDiffers",
     [] {
       testing::ZipBuilder z = streamedArchive(testing::SizesAt::Descriptor);
       // The name differs only in letter case and still counts as a mismatch (268), although file
       // lookups such as "GOOD.TXT" below ignore case.
       z.records[1].name = "streamed.TXT";
       return z.finish();
     },
     268, 1},
    {"CentralMethodDiffers",
     [] {
       testing::ZipBuilder z = streamedArchive(testing::SizesAt::Descriptor);
       // Method 0 in the directory against the deflated method in the local header.
       z.records[1].method = 0;
       return z.finish();
     },
     268, 1},
    {"DescriptorSizeDisagrees",
     [] {
       testing::ZipBuilder z = streamedArchive(testing::SizesAt::Descriptor);
       // The central size is one more than the descriptor's, giving 269 instead of 268.
       z.records[1].size += 1;
       return z.finish();
     },
     269, 1},
    {"DescriptorCrcDisagrees",
     [] {
       testing::ZipBuilder z = streamedArchive(testing::SizesAt::DescriptorWithoutSignature);
       // Flipping the lowest CRC bit with the unsigned descriptor form shows the check does not
       // depend on finding a signature.
       z.records[1].crc ^= 1;
       return z.finish();
     },
     269, 1},
    {"StreamedArchiveCutBeforeItsDirectory",
     [] {
       testing::ZipBuilder z;
       z.add(testing::deflatedMember("good.txt", goodContent()));
       z.add(testing::deflatedMember("streamed.txt", testing::wordText(3000, 12)),
             testing::SizesAt::Descriptor);
       // The raw bytes are taken without finish(), so there is no central directory or end record
       // at all.
       Bytes a = z.bytes;
       a.resize(a.size() - 6);  // the descriptor's last six bytes are missing
       return a;
     },
     267, 1},
    {"CentralDirectoryCutShort",
     [] {
       Bytes a = streamedArchive(testing::SizesAt::Descriptor).finish();
       // With no comment the end record is the last 22 bytes; the 10 bytes erased before it
       // shorten the directory while the end record still claims its full length.
       a.erase(a.end() - 22 - 10, a.end() - 22);  // the end record stays, the directory loses 10 bytes
       return a;
     },
     267, 1},
    {"Zip64EndRecord",
     [] {
       Bytes a = streamedArchive(testing::SizesAt::Descriptor).finish();
       // In a 22-byte end record, bytes 16 to 19 hold the directory offset, which here are size-6
       // through size-3; all 0xFF there is the zip64 marker, and the walk expects 270 with only
       // good.txt.
       for (int i = 0; i < 4; ++i) a[a.size() - 6 + i] = 0xFF;  // directory offset "in the zip64 record"
       return a;
     },
     270, 1},
    {"CompressedSizePastEndOfFile",
     [] {
       Bytes a = startWithGoodMember();
       RawMember m = testing::storedMember("liar.txt", testing::bytesOf("short"));
       // liar.txt is still listed (2 entries), so the read loop in the test must serve a member
       // whose header claims far more data than the file holds.
       m.compressedSize = 0xFFFFFF00u;  // the next header would lie beyond 4 GB
       testing::appendMember(a, m);
       return a;
     },
     259, 2},
    {"CompressedSizeJustPastEnd",
     [] {
       Bytes a = startWithGoodMember();
       RawMember m = testing::storedMember("liar.txt", testing::bytesOf("short"));
       // A claim that stays small but still reaches past the file's end, where only the 5 bytes of
       // "short" really follow.
       m.compressedSize = 1000;
       testing::appendMember(a, m);
       return a;
     },
     259, 2},
};

class MalformedWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(MalformedWalk, StopsWithItsCodeAndKeepsEarlierEntries) {
  const WalkCase& c = GetParam();
  testing::TempDir dir;
  testing::ScopedWorkingDirectory cwd(dir.path);
  testing::writeFile(dir / "case.yip", c.build());
  ArchiveSystem system;
  // The archive comes back even when the walk stops early; the walk's code is read separately
  // through takeArchiveError.
  const Archive* archive = mountArchive(system, "case.yip", 0);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(takeArchiveError(system), c.walkCode);
  ASSERT_EQ(archive->entries.size(), c.entries);
  // memberCount must equal the listed count, so an early stop never counts members it did not
  // list.
  EXPECT_EQ(archive->memberCount, static_cast<std::int32_t>(c.entries));
  if (c.entries > 0) {
    // Looked up in upper case, so the lookup must ignore case for the row to pass.
    const WholeFile good = loadWholeFile(system, "GOOD.TXT");
    EXPECT_TRUE(good.complete());
    EXPECT_EQ(good.bytes, goodContent());
  }
  // Every listed entry can be read without harm, whatever its header claimed.
  for (const ArchiveEntry& e : archive->entries) {
    const WholeFile whole = loadWholeFile(system, e.name);
    // A read may fall short, but never delivers more than the size the entry lists.
    EXPECT_LE(whole.bytes.size(), e.size);
  }
}

// Test names come from the labels, so a failure names its row.
INSTANTIATE_TEST_SUITE_P(Table, MalformedWalk, ::testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Streams that the deflated reader must refuse, each placed behind a good member.
Bytes blockType3() {
  // The 64-byte padding gives the reader plenty of input, so the code must come from the block
  // type, not from running out of bytes.
  testing::BitWriter w;
  w.put(1, 1);  // last block
  w.put(3, 2);  // reserved type
  w.alignToByte();
  w.bytes.resize(64, 0);
  return w.bytes;
}

// All 19 code-length symbols get length 1, but a prefix code holds only two 1-bit codes: 19 × 1/2
// claims 9.5 times the whole code space.
Bytes oversubscribedCodeLengths() {
  testing::BitWriter w;
  w.put(1, 1);
  w.put(2, 2);                               // dynamic Huffman
  w.put(0, 5);                               // 257 literal/length codes
  w.put(0, 5);                               // 1 distance code
  w.put(15, 4);                              // 19 code-length codes
  for (int i = 0; i < 19; ++i) w.put(1, 3);  // nineteen codes of length 1: over-subscribed
  w.alignToByte();
  w.bytes.resize(64, 0);
  return w.bytes;
}

// All five 's' bytes are present, so only the LEN and NLEN check can refuse this block.
Bytes storedLengthMismatch() {
  testing::BitWriter w;
  w.put(1, 1);
  w.put(0, 2);  // stored
  w.alignToByte();
  w.put(5, 16);
  w.put(0, 16);  // should be the complement of 5
  for (int i = 0; i < 5; ++i) w.put('s', 8);
  w.bytes.resize(64, 0);
  return w.bytes;
}

Bytes distanceTooFarBack() {
  // Fixed Huffman: one literal, then a match reaching 5 bytes back.
  testing::BitWriter m;
  m.put(1, 1);
  m.put(1, 2);
  // Huffman codes are sent starting at their most significant bit, so each code is fed one bit at
  // a time from the top.
  auto putReversed = [&m](std::uint32_t code, std::uint32_t bits) {
    for (std::uint32_t i = bits; i-- > 0;) m.put((code >> i) & 1u, 1);
  };
  // Fixed literals 0 to 143 have 8-bit codes starting at 0x30, so 'a' is 0x30 + 'a'.
  putReversed(0x30 + 'a', 8);  // one literal
  // Symbol 257 (length 3) has the 7-bit code 1, one past end-of-block's 0.
  putReversed(1, 7);           // length 3
  putReversed(4, 5);           // distance 5..6, one extra bit
  // Extra bit 0 picks distance 5, yet only one byte has been produced; the claimed size 4 is that
  // literal plus the 3-byte match.
  m.put(0, 1);
  putReversed(0, 7);  // end of block
  m.alignToByte();
  m.bytes.resize(64, 0);
  return m.bytes;
}

// One read case: method goes into the local header, data is the member's raw data, size is the
// uncompressed size the header claims, and code is what the failed read must report.
struct ReadCase {
  const char* label;
  std::uint16_t method;
  std::function<Bytes()> data;
  std::uint32_t size;
  std::int32_t code;
};

std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.label; }

// The method 8 rows expect 263 for a broken stream; methods 12 and 1 expect 264.
const ReadCase kReadCases[] = {
    {"BlockType3", 8, blockType3, 100, 263},
    {"OversubscribedHuffmanTable", 8, oversubscribedCodeLengths, 100, 263},
    {"StoredBlockLengthMismatch", 8, storedLengthMismatch, 5, 263},
    {"DistanceTooFarBack", 8, distanceTooFarBack, 4, 263},
    {"Method12", 12, [] { return testing::bytesOf("bzip2 data would be here"); }, 24, 264},
    {"Method1", 1, [] { return testing::bytesOf("shrunk"); }, 6, 264},
};

class MalformedRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(MalformedRead, FailsWithItsCodeAndLeavesThePosition) {
  const ReadCase& c = GetParam();
  testing::TempDir dir;
  testing::ScopedWorkingDirectory cwd(dir.path);
  Bytes bytes = startWithGoodMember();
  RawMember bad;
  bad.name = "bad.bin";
  bad.method = c.method;
  bad.data = c.data();
  // compressedSize matches the data, so the walk accepts bad.bin and the fault shows only when the
  // data is decoded.
  bad.compressedSize = static_cast<std::uint32_t>(bad.data.size());
  bad.size = c.size;
  testing::appendMember(bytes, bad);
  testing::appendCentralDirectoryStart(bytes);
  testing::writeFile(dir / "case.yip", bytes);

  ArchiveSystem system;
  ASSERT_NE(mountArchive(system, "case.yip", 0), nullptr);
  ASSERT_EQ(takeArchiveError(system), 0);
  ArchiveFile file;
  assignFile(file, "bad.bin");
  openFile(system, file, 1);
  ASSERT_EQ(takeArchiveError(system), 0);
  // Reading from 2 rather than 0 shows that a failed read leaves the position where it was instead
  // of resetting it; every size in the table is above 2.
  const std::uint32_t from = c.size > 2 ? 2 : 0;
  seekFile(system, file, from);
  Bytes buffer(c.size);
  // Sentinel: if readBlock wrote a count, the value would change.
  std::uint32_t delivered = 12345;
  readBlock(system, file, buffer.data(), c.size, &delivered);
  EXPECT_EQ(takeArchiveError(system), c.code);
  EXPECT_EQ(filePosition(system, file), from);
  EXPECT_EQ(delivered, 12345u);  // a failed read reports no count
  closeFile(system, file);

  const WholeFile good = loadWholeFile(system, "good.txt");
  EXPECT_TRUE(good.complete());
  EXPECT_EQ(good.bytes, goodContent());
  // Loading bad.bin whole after closing the handle fails with the same code, so the failure does
  // not depend on the open handle.
  const WholeFile whole = loadWholeFile(system, "bad.bin");
  EXPECT_EQ(whole.readError, c.code);
  EXPECT_FALSE(whole.complete());
}

INSTANTIATE_TEST_SUITE_P(Table, MalformedRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.label); });

// An archive holding one member, written to a scratch directory that is also the working one.
struct OneMemberArchive {
  // Members are built in declaration order, so dir exists before cwd makes it the working
  // directory.
  testing::TempDir dir;
  testing::ScopedWorkingDirectory cwd{dir.path};
  ArchiveSystem system;
  explicit OneMemberArchive(const Bytes& bytes) {
    testing::writeFile(dir / "one.yip", bytes);
    // Neither the mounted archive nor the walk's code is kept here; tests read both from system.
    mountArchive(system, "one.yip", 0);
  }
};

TEST(CutArchive, DataCutShortFailsOnlyWhenTheReadReachesPastTheCut) {
  const Bytes content = testing::wordText(400000, 21);
  Bytes bytes;
  testing::appendMember(bytes, testing::deflatedMember("cut.txt", content));
  // Halving keeps the local header but cuts the data, so the walk lists cut.txt and still reports
  // 259.
  bytes.resize(bytes.size() / 2);  // the archive file ends halfway through the member's data
  OneMemberArchive a(bytes);
  EXPECT_EQ(takeArchiveError(a.system), 259);
  ASSERT_EQ(a.system.mounted.at(0)->entries.size(), 1u);
  Bytes out;
  // A range decoded entirely from data before the cut still succeeds with its full 100 bytes.
  EXPECT_EQ(readRange(a.system, "cut.txt", 0, 100, out), 0);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), content.begin()));
  EXPECT_EQ(out.size(), 100u);
  // Whole-member reads and reads near the end need data beyond the cut and fail with 262.
  EXPECT_EQ(readRange(a.system, "cut.txt", 0, static_cast<std::uint32_t>(content.size()), out), 262);
  EXPECT_EQ(readRange(a.system, "cut.txt", 390000, 100, out), 262);
  EXPECT_EQ(loadWholeFile(a.system, "cut.txt").readError, 262);
}

TEST(CutArchive, CompressedSizeSmallerThanTheStreamRunsOutOfInput) {
  // Input is fed while no more than compressedSize + 2 bytes were read: one 4096-byte chunk.
  const Bytes content = testing::noise(20000, 22);
  RawMember m = testing::deflatedMember("short.bin", content);
  // A claim of 10 bytes, far shorter than the deflated noise; even the first 100 bytes are
  // expected to fail with 262, not come back short.
  m.compressedSize = 10;
  Bytes bytes;
  testing::appendMember(bytes, m);
  OneMemberArchive a(bytes);
  Bytes out;
  EXPECT_EQ(readRange(a.system, "short.bin", 0, 100, out), 262);
}

// A stored (type 0) deflate block of 40000 bytes followed by a block of type 3.
Bytes storedBlockThenType3(const Bytes& payload) {
  testing::BitWriter w;
  // A final-block bit of 0 makes the decoder go on to the type 3 block after the stored one.
  w.put(0, 1);
  w.put(0, 2);
  w.alignToByte();
  w.put(static_cast<std::uint32_t>(payload.size()), 16);
  // NLEN is LEN's complement kept to 16 bits: for 40000 it is 65535 - 40000 = 25535.
  w.put(~static_cast<std::uint32_t>(payload.size()) & 0xFFFF, 16);
  w.bytes.insert(w.bytes.end(), payload.begin(), payload.end());
  w.alignToByte();
  w.put(1, 1);
  w.put(3, 2);
  w.alignToByte();
  return w.bytes;
}

TEST(WindowFlush, CorruptionBeyondTheWindowThatCompletesTheRangeGoesUnnoticed) {
  const Bytes payload = testing::wordText(40000, 23);
  RawMember m;
  m.name = "late.bin";
  m.method = 8;
  m.data = storedBlockThenType3(payload);
  m.compressedSize = static_cast<std::uint32_t>(m.data.size());
  m.size = static_cast<std::uint32_t>(payload.size());
  Bytes bytes;
  testing::appendMember(bytes, m);
  testing::appendCentralDirectoryStart(bytes);
  OneMemberArchive a(bytes);
  Bytes out;
  // The stored block is copied through unchanged.
  EXPECT_EQ(readRange(a.system, "late.bin", 0, 32767, out), 0);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), payload.begin()));
  // 30000 + 2767 = 32767, one byte short of the window's end, so this range is also served before
  // the bad block is met.
  EXPECT_EQ(readRange(a.system, "late.bin", 30000, 2767, out), 0);
  // A range that ends exactly at the window's end is completed only by the next flush, so the
  // decoder reaches the bad block.
  EXPECT_EQ(readRange(a.system, "late.bin", 0, 32768, out), 263);
  // A range starting at 32768 lies past the first window, so the decoder must go through the bad
  // block to serve it.
  EXPECT_EQ(readRange(a.system, "late.bin", 32768, 10, out), 263);
}

TEST(WindowFlush, StreamEndingBeforeTheRangeDeliversWhatItHas) {
  const Bytes content = testing::wordText(1000, 24);
  RawMember m = testing::deflatedMember("long.txt", content);
  m.size = 5000;  // the header claims more than the stream holds
  Bytes bytes;
  testing::appendMember(bytes, m);
  testing::appendCentralDirectoryStart(bytes);
  OneMemberArchive a(bytes);
  ArchiveFile file;
  assignFile(file, "long.txt");
  openFile(a.system, file, 1);
  Bytes out(5000, 0xEE);
  std::uint32_t delivered = 0;
  readBlock(a.system, file, out.data(), 5000, &delivered);
  EXPECT_EQ(takeArchiveError(a.system), 0);
  EXPECT_EQ(delivered, 1000u);
  EXPECT_TRUE(std::equal(content.begin(), content.end(), out.begin()));
  EXPECT_EQ(out[1000], 0xEE);  // beyond the stream the buffer keeps its old content
  // The position moves by the 5000 bytes asked for, not by the 1000 delivered.
  EXPECT_EQ(filePosition(a.system, file), 5000u);
  closeFile(a.system, file);
  const WholeFile whole = loadWholeFile(a.system, "long.txt");
  // The whole-file size keeps the header's claim while only 1000 bytes are delivered.
  EXPECT_EQ(whole.size, 5000u);
  EXPECT_EQ(whole.delivered, 1000u);
  EXPECT_FALSE(whole.complete());
}

TEST(HostileSizes, HugeClaimedSizesCostOnlyWhatIsReallyThere) {
  Bytes bytes;
  RawMember stored = testing::storedMember("stored.bin", testing::bytesOf("tiny"));
  // The header claims 0xFFFFFFFF bytes for four real ones.
  stored.size = 0xFFFFFFFFu;
  testing::appendMember(bytes, stored);
  RawMember deflated = testing::deflatedMember("deflated.bin", testing::wordText(3000, 25));
  deflated.size = 0xFFFFFFFFu;
  testing::appendMember(bytes, deflated);
  testing::appendCentralDirectoryStart(bytes);
  OneMemberArchive a(bytes);
  ASSERT_EQ(takeArchiveError(a.system), 0);
  const WholeFile s = loadWholeFile(a.system, "stored.bin");
  EXPECT_EQ(s.size, 0xFFFFFFFFu);
  EXPECT_LT(s.delivered, 10000u);  // what the archive file holds from the member's data on
  EXPECT_TRUE(std::equal(s.bytes.begin(), s.bytes.begin() + 4, testing::bytesOf("tiny").begin()));
  const WholeFile d = loadWholeFile(a.system, "deflated.bin");
  // The deflated member ends with its stream and reads back whole without error despite its huge
  // claim.
  EXPECT_EQ(d.readError, 0);
  EXPECT_EQ(d.bytes, testing::wordText(3000, 25));
  // A size query reports the header's claim, not what decoding delivers.
  EXPECT_EQ(queryFileSize(a.system, "deflated.bin"), 0xFFFFFFFFu);
}

TEST(PeerStreamed, ZipWrittenToAPipeListsAndReadsEveryMember) {
  // The case needs a POSIX shell and the zip tool; without a shell it is skipped.
  if (!testing::hasPosixShell()) GTEST_SKIP() << testing::kNoPosixShell;
  testing::TempDir dir;
  testing::writeFile(dir / "h.txt", testing::bytesOf("hello\n"));
  testing::writeFile(dir / "w.txt", testing::wordText(4000, 26));
  // zip writes to standard output for "-"; passed through cat, the output cannot be seeked, so zip
  // writes each member's sizes after its data.
  ASSERT_EQ(testing::runShell("cd " + testing::shellQuote(dir.path) +
                              " && zip -q - h.txt w.txt | cat > streamed.yip"),
            0);
  ArchiveSystem system;
  // Mounted by full path, since this test does not change the working directory.
  const Archive* archive = mountArchive(system, dir / "streamed.yip", 0);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(takeArchiveError(system), 0);
  ASSERT_EQ(archive->entries.size(), 2u);
  // Entries follow the order in which zip wrote the members.
  EXPECT_EQ(archive->entries[0].name, "h.txt");
  EXPECT_EQ(loadWholeFile(system, "h.txt").bytes, testing::bytesOf("hello\n"));
  EXPECT_EQ(loadWholeFile(system, "w.txt").bytes, testing::wordText(4000, 26));
}

}  // namespace
}  // namespace marovel::archive
