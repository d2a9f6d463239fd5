// Members in zip64 form: sizes marked with all ones in the local header and held in the zip64
// extra field, streamed members with 64-bit descriptors, and the zip64 end record. They read
// exactly while their sizes and offsets fit 32 bits; beyond that the walk stops with 270, and a
// zip64 field that is short, runs past its extra field or points out of place is never trusted.
#include <gtest/gtest.h>

#include <functional>

#include "archive/archive.hpp"
#include "archive_fixtures.hpp"

namespace marovel::archive {
namespace {

using testing::Bytes;
using testing::RawMember;
using testing::SizesAt;
using testing::zip64Fields;

const Bytes& wideContent() {
  static const Bytes bytes = testing::wordText(70000, 91);  // more than one 32 KB window
  return bytes;
}

constexpr std::uint32_t kMarked = 0xFFFFFFFFu;

// The member under test, `wide.bin`, between two plain ones.
RawMember wideMember(bool deflated) {
  return deflated ? testing::deflatedMember("wide.bin", wideContent())
                  : testing::storedMember("wide.bin", wideContent());
}

// Its local header with both sizes marked and held in a zip64 block, as zip -fz writes it.
RawMember markedBoth(bool deflated) {
  RawMember m = wideMember(deflated);
  m.extra = zip64Fields({m.size, m.compressedSize});
  m.size = m.compressedSize = kMarked;
  return m;
}

Bytes around(const RawMember& member, SizesAt sizes = SizesAt::Header, bool zip64Directory = false) {
  testing::ZipBuilder z;
  z.add(testing::deflatedMember("before.txt", testing::bytesOf("before")));
  z.add(member, sizes);
  z.add(testing::storedMember("after.txt", testing::bytesOf("after")));
  if (sizes != SizesAt::Header) {
    // The central directory records the real sizes, not the header's marks.
    testing::ZipBuilder::Record& r = z.records[1];
    const RawMember plain = wideMember(member.method == kMethodDeflated);
    r.size = plain.size;
    r.compressedSize = plain.compressedSize;
  }
  return zip64Directory ? z.finishZip64() : z.finish();
}

struct Zip64Case {
  const char* label;
  std::function<Bytes()> archive;
  std::int32_t walkCode;
  std::size_t entries;  // listed before the walk ended
  bool readable;        // wide.bin reads back exactly
};

std::ostream& operator<<(std::ostream& os, const Zip64Case& c) { return os << c.label; }

const Zip64Case kCases[] = {
    {"BothMarkedStored", [] { return around(markedBoth(false)); }, 0, 3, true},
    {"BothMarkedDeflated", [] { return around(markedBoth(true)); }, 0, 3, true},
    {"OnlySizeMarkedShortBlock",
     [] {
       RawMember m = wideMember(true);
       m.extra = zip64Fields({m.size});  // a block with only the marked field
       m.size = kMarked;
       return around(m);
     },
     0, 3, true},
    {"OnlyCompressedMarkedFullBlock",
     [] {
       RawMember m = wideMember(true);
       m.extra = zip64Fields({m.size, m.compressedSize});  // both, as the local header should
       m.compressedSize = kMarked;
       return around(m);
     },
     0, 3, true},
    {"BlockAfterAnotherField",
     [] {
       RawMember m = markedBoth(true);
       m.extra = zip64Fields({wideMember(true).size, wideMember(true).compressedSize}, -1,
                             {0x55, 0x54, 5, 0, 1, 2, 3, 4, 5});  // a time stamp field first
       return around(m);
     },
     0, 3, true},
    {"UnmarkedHeaderKeepsItsSizes",
     [] {
       RawMember m = wideMember(false);
       m.extra = zip64Fields({0, 0});  // a writer's placeholder, never filled in
       return around(m);
     },
     0, 3, true},
    {"StreamedWithWideDescriptor",
     [] {
       RawMember m = wideMember(true);
       m.extra = zip64Fields({0, 0});
       return around(m, SizesAt::WideDescriptor);
     },
     0, 3, true},
    {"StreamedWithZip64Directory",
     [] {
       RawMember m = wideMember(true);
       m.extra = zip64Fields({0, 0});
       return around(m, SizesAt::WideDescriptor, true);
     },
     0, 3, true},
    {"StoredStreamedWithZip64Directory", [] { return around(wideMember(false), SizesAt::Descriptor, true); },
     0, 3, true},
    // Beyond 32 bits: the walk stops at the member with 270.
    {"SizeBeyond4GB",
     [] {
       RawMember m = markedBoth(false);
       m.extra = zip64Fields({0x100000000ull + 5, 0x100000000ull + 5});
       return around(m);
     },
     270, 1, false},
    {"CompressedSizeBeyond4GB",
     [] {
       RawMember m = markedBoth(true);
       m.extra = zip64Fields({100, 0x1FFFFFFFFull});
       return around(m);
     },
     270, 1, false},
    {"DataPast4GB",
     [] {
       RawMember m = markedBoth(false);
       m.extra = zip64Fields({0xFFFFFFF0ull, 0xFFFFFFF0ull});  // fits, but the next header would not
       return around(m);
     },
     270, 2, false},
    {"Zip64DirectoryBeyond4GB",
     [] {
       RawMember m = wideMember(true);
       Bytes a = around(m, SizesAt::Descriptor, true);
       a[a.size() - 22 - 20 - 56 + 48 + 4] = 1;  // the directory's offset gains bit 32
       return a;
     },
     270, 1, false},
    // Hostile fields: short, running past the extra field, or pointing out of place.
    {"BlockTooShortForBothMarks",
     [] {
       RawMember m = markedBoth(false);
       m.extra = zip64Fields({wideMember(false).size});
       return around(m);
     },
     259, 1, false},
    {"EmptyBlock",
     [] {
       RawMember m = markedBoth(false);
       m.extra = zip64Fields({});
       return around(m);
     },
     259, 1, false},
    {"BlockRunsPastTheExtraField",
     [] {
       RawMember m = markedBoth(false);
       m.extra = zip64Fields({wideMember(false).size}, 16);  // claims 16 bytes, holds 8
       return around(m);
     },
     259, 2, false},
    {"Zip64EndRecordOutOfPlace",
     [] {
       Bytes a = around(wideMember(true), SizesAt::Descriptor, true);
       a[a.size() - 22 - 20 + 8] ^= 0x40;  // the locator points elsewhere
       return a;
     },
     267, 1, false},
    {"Zip64EndRecordPointsPastItself",
     [] {
       Bytes a = around(wideMember(true), SizesAt::Descriptor, true);
       a[a.size() - 22 - 20 + 8] = 0xF0;  // beyond the locator
       a[a.size() - 22 - 20 + 9] = 0xFF;
       return a;
     },
     267, 1, false},
    {"Zip64DirectoryCountTooLarge",
     [] {
       Bytes a = around(wideMember(true), SizesAt::Descriptor, true);
       a[a.size() - 22 - 20 - 56 + 32 + 3] = 0x7F;  // hundreds of millions of records in a few bytes
       return a;
     },
     267, 1, false},
};

class Zip64Member : public ::testing::TestWithParam<Zip64Case> {};

TEST_P(Zip64Member, ReadsExactlyOrStopsWithItsCode) {
  const Zip64Case& c = GetParam();
  testing::TempDir dir;
  testing::ScopedWorkingDirectory cwd(dir.path);
  testing::writeFile(dir / "case.yip", c.archive());
  ArchiveSystem system;
  const Archive* archive = mountArchive(system, "case.yip", 0);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(takeArchiveError(system), c.walkCode);
  EXPECT_EQ(archive->entries.size(), c.entries);
  EXPECT_EQ(loadWholeFile(system, "before.txt").bytes, testing::bytesOf("before"));
  if (!c.readable) return;
  ASSERT_EQ(archive->entries.size(), 3u);
  EXPECT_EQ(archive->entries[1].size, wideContent().size());
  EXPECT_EQ(archive->entries[1].refusedWith, 0);
  const WholeFile whole = loadWholeFile(system, "wide.bin");
  EXPECT_EQ(whole.readError, 0);
  EXPECT_EQ(whole.bytes, wideContent());
  Bytes slice;
  EXPECT_EQ(testing::readRange(system, "wide.bin", 40000, 1000, slice), 0);
  EXPECT_TRUE(std::equal(slice.begin(), slice.end(), wideContent().begin() + 40000));
  EXPECT_EQ(loadWholeFile(system, "after.txt").bytes, testing::bytesOf("after"));
}

INSTANTIATE_TEST_SUITE_P(Table, Zip64Member, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace marovel::archive
