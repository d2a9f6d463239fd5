// The forged data set: every member present in the built archive with its layout's size, the
// archive readable whole and in pieces, and generation deterministic.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "forge_fixture.hpp"
#include "pack.hpp"
#include "timing.hpp"
#include "yip.hpp"

namespace marovel::forge {
namespace {

using testing::builtArchive;
using testing::builtArchivePath;
using testing::builtMember;

// Reads the whole file as raw bytes; binary mode keeps the bytes exactly as they are on disk, with
// no newline translation, so they can be compared with the archive writer's output.
std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file the start-up loads, with the least size its users read.
struct Expected {
  const char* name;
  // The least byte count a loaded member must have; 0, as for marovel.mo3, accepts a member of any
  // size, even an empty one.
  std::size_t atLeast;
};

// The order here is the archive's member order: HoldsExactlyTheLoadedFiles compares entries index
// by index, and the header walk counts members against this table's length.
const Expected kLoaded[] = {
    {"tarem._3d", 8},         {"tk1._3d", 8},          {"tk2._3d", 8},          {"tk3._3d", 8},
    {"tk4._3d", 8},           {"tk5._3d", 8},          {"tk6._3d", 8},          {"tk7._3d", 8},
    {"back01.tga", 921618},   {"clouds.tga", 921618},  {"greets.tga", 131090},  {"radioact.s3d", 8},
    {"flare128.tga", 65554},  {"virtua.s3d", 8},       {"virtua.key", 2424},    {"tarem2.s3d", 8},
    {"tarem2.key", 2424},     {"sphereb.tga", 262162}, {"moo.dat", 11926980},   {"fm1gb.raw", 1474560},
    {"mrvl1gb.raw", 1474560}, {"hatter3.32", 921600},  {"bumpmap.raw", 230400}, {"bumptex.raw", 1474560},
    {"lapp.raw", 230400},     {"flare1.raw", 16384},   {"flare2.raw", 16384},   {"flare3.raw", 16384},
    {"marovel2.32", 921600},  {"marovel.mo3", 0},
};

class EveryMember : public ::testing::TestWithParam<Expected> {};

TEST_P(EveryMember, IsInTheArchiveWithItsLayoutSize) {
  const Expected& e = GetParam();
  archive::WholeFile file = archive::loadWholeFile(builtArchive(), e.name);
  ASSERT_TRUE(file.complete()) << e.name << " open " << file.openError << " read " << file.readError;
  EXPECT_GE(file.bytes.size(), e.atLeast) << e.name;
  // Members listed in fixedSizes() must match their layout size exactly, not just reach the lower
  // bound.
  for (const FixedSize& fixed : fixedSizes())
    if (std::string_view(fixed.name) == e.name) {
      EXPECT_EQ(file.bytes.size(), fixed.bytes) << e.name;
    }
}

// Parameter names may only hold letters, digits and underscores, so every other character becomes
// an underscore, e.g. "tarem._3d" gives "tarem__3d".
INSTANTIATE_TEST_SUITE_P(Forge, EveryMember, ::testing::ValuesIn(kLoaded), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

TEST(ForgedArchive, HoldsExactlyTheLoadedFiles) {
  // Checking for an empty mount list first lets the assertion report the archive path instead of
  // indexing an empty vector.
  const archive::Archive* mounted =
      builtArchive().mounted.empty() ? nullptr : builtArchive().mounted[0].get();
  ASSERT_NE(mounted, nullptr) << builtArchivePath();
  ASSERT_EQ(mounted->entries.size(), std::size(kLoaded));
  for (std::size_t i = 0; i < std::size(kLoaded); ++i) EXPECT_EQ(mounted->entries[i].name, kLoaded[i].name);
}

TEST(ForgedArchive, LocalHeadersCarrySizesMethodsAndTheFixedTime) {
  const archive::Archive& mounted = *builtArchive().mounted.at(0);
  // The DOS date goes in the high 16 bits and the time in the low 16, which is the packing the
  // entries carry.
  const std::uint32_t dosDateTime = std::uint32_t(kMemberDosDate) << 16 | kMemberDosTime;
  bool sawStored = false, sawDeflated = false;
  for (const archive::ArchiveEntry& entry : mounted.entries) {
    const std::vector<std::uint8_t> bytes = builtMember(entry.name);
    EXPECT_EQ(entry.size, bytes.size()) << entry.name;
    EXPECT_EQ(entry.dosDateTime, dosDateTime) << entry.name;
    // rfind with position 0 is a prefix test: members whose names start with "flare", which
    // includes flare128.tga, and empty members must be stored, and every other member deflated.
    const bool stored = entry.name.rfind("flare", 0) == 0 || bytes.empty();
    EXPECT_EQ(entry.method, stored ? archive::kMethodStored : archive::kMethodDeflated) << entry.name;
    sawStored |= entry.method == archive::kMethodStored;
    sawDeflated |= entry.method == archive::kMethodDeflated;
  }
  // Both methods must occur, so the archive exercises both the stored and the deflate read paths.
  EXPECT_TRUE(sawStored);
  EXPECT_TRUE(sawDeflated);
}

// The presentation walks local headers only: each must carry its sizes, with no data descriptor.
TEST(ForgedArchive, LocalHeadersNeedNoDataDescriptors) {
  const std::vector<std::uint8_t> zip = readFile(builtArchivePath());
  // Little-endian readers for 16- and 32-bit header fields.
  auto u16 = [&](std::size_t at) { return std::uint32_t(zip[at] | zip[at + 1] << 8); };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  std::size_t at = 0, members = 0;
  // Walks the fixed 30-byte local file headers for as long as the ZIP local-header signature
  // repeats. Bit 3 of the flags at offset 6 marks a data descriptor. The compressed size is at 18,
  // the uncompressed size at 22, and the name and extra-field lengths are at 26 and 28.
  while (at + 30 <= zip.size() && u32(at) == 0x04034B50u) {
    const std::uint32_t flags = u16(at + 6), compressed = u32(at + 18), size = u32(at + 22);
    const std::uint32_t nameLength = u16(at + 26), extraLength = u16(at + 28);
    const std::string name(zip.begin() + std::ptrdiff_t(at + 30),
                           zip.begin() + std::ptrdiff_t(at + 30 + nameLength));
    EXPECT_EQ(flags & 8u, 0u) << name;
    EXPECT_EQ(size, builtMember(name).size()) << name;
    // The next header sits right after this member's compressed data; the jump only lands there
    // because bit 3 is clear, so no descriptor follows the data.
    at += 30 + nameLength + extraLength + compressed;
    ++members;
  }
  EXPECT_EQ(members, std::size(kLoaded));
  ASSERT_LE(at + 4, zip.size());
  EXPECT_EQ(u32(at), 0x02014B50u);  // the central directory follows the last member
}

TEST(ForgedArchive, ReadsTheSameWholeAndInPieces) {
  std::ostringstream out, err;
  // The captured output and error text are appended to the failure message, so a bad result shows
  // what the checker printed.
  EXPECT_EQ(yip::checkArchive(builtArchivePath(), false, out, err), yip::kExitOk) << out.str() << err.str();
}

TEST(ForgedArchive, ScrollingImagesCoverTheSoundtracksTiming) {
  const ScrollPlan plan = planScrolls(builtMember("marovel.mo3"));
  EXPECT_GE(builtMember("mrvl1gb.raw").size(), friezeBytesNeeded(plan.sceneAReach));
  EXPECT_GE(builtMember("lapp.raw").size(), terrainBytesNeeded(plan.sceneAReach));
  EXPECT_GE(builtMember("bumptex.raw").size(), streakBytesNeeded(plan.sceneFReach));
  // The frost scrolls the other way: its lowest read, 38 * 4096 + 3456 - t, stays in the image.
  EXPECT_LE(plan.sceneAReach, 38u * 4096 + 3456);
}

struct PlanCase {
  double endA, endF;
  std::uint32_t reachA, reachF;
  int friezeRows, terrainRows, streakRows;
};

class ScrollSizes : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ScrollSizes, FollowTheSceneEndsWithAQuarterToSpare) {
  const PlanCase& c = GetParam();
  // The ends are in seconds and the reach is in units of 50 per second plus a quarter. For
  // example, 61.44 s gives 3072 units, and 3072 * 1.25 = 3840. A short scene rounds up: 1 s gives
  // 62.5, which becomes 63. The terrain rows are the A reach plus 360, e.g. 3840 + 360 = 4200.
  const ScrollPlan plan = planScrollsFor(c.endA, c.endF, true);
  EXPECT_EQ(plan.sceneAReach, c.reachA);
  EXPECT_EQ(plan.sceneFReach, c.reachF);
  EXPECT_EQ(plan.friezeRows, c.friezeRows);
  EXPECT_EQ(plan.terrainRows, c.terrainRows);
  EXPECT_EQ(plan.streakRows, c.streakRows);
}

INSTANTIATE_TEST_SUITE_P(
    Forge, ScrollSizes,
    ::testing::Values(
        // 7.68 s orders: scene A ends at 61.44 s (3072 units), scene F at 215.04 s (10752).
        PlanCase{61.44, 215.04, 3840, 13440, 361, 4200, 363},
        // A module that reaches order 28 late needs taller strips.
        PlanCase{80.0, 300.0, 5000, 18750, 361, 5360, 364},
        // Very short scenes still keep the layout's 360 rows.
        PlanCase{1.0, 2.0, 63, 125, 360, 423, 360}));

TEST(ForgedArchive, GenerationIsDeterministic) {
  // The build's forge run and this process's run must agree byte for byte: members and archive.
  const DataSet& set = testing::generatedSet();
  // Every member forged in this process must equal the built archive's copy byte for byte.
  for (const Member& m : set.members) EXPECT_TRUE(builtMember(m.name) == m.bytes) << m.name;
  // The process id keeps test programs that run at the same time from sharing one temporary file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("forge_determinism_" + std::to_string(::getpid()) + ".yip"))
                               .string();
  writeArchive(path, set.members);
  EXPECT_TRUE(readFile(path) == readFile(builtArchivePath()));
  // EXPECT failures do not return early, so the temporary archive is removed even when the
  // comparison fails.
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace marovel::forge
