// Running out of memory: every allocation the archive layer makes can fail, and each failure
// gives code 257 (or skips the entry, during the walk) instead of a crash.
// The global operator new of this test program fails on request.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "archive/archive.hpp"
#include "archive_fixtures.hpp"

// The replacements below pair malloc with free, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Allocations of at least this many bytes fail while it is non-zero.
std::atomic<std::size_t> failFromBytes{0};

// Null for any request at or above a non-zero limit; a zero-byte request asks malloc for 1 byte,
// since malloc(0) may return null and would then read as a failure.
void* allocate(std::size_t n) {
  const std::size_t limit = failFromBytes.load(std::memory_order_relaxed);
  if (limit != 0 && n >= limit) return nullptr;
  return std::malloc(n == 0 ? 1 : n);
}
}  // namespace

// The throwing form turns a null into std::bad_alloc; the array form forwards here, so both fail
// alike.
void* operator new(std::size_t n) {
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
// The nothrow forms hand the null back instead of throwing.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
// Every form of new above gets its memory from malloc, so every delete frees it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace marovel::archive {
namespace {

using testing::Bytes;

// Makes allocations of at least `bytes` fail for the scope.
struct FailingAllocations {
  // The destructor sets the limit back to 0, so the checks after each scope, and gtest's own
  // allocations, run with normal memory.
  explicit FailingAllocations(std::size_t bytes) { failFromBytes = bytes; }
  ~FailingAllocations() { failFromBytes = 0; }
};

// The fixture archive holds a stored member with a 200-byte name, a short stored one and a
// deflated text, then the central directory's start.
class OutOfMemory : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::string archivePath;
  void SetUp() override {
    Bytes a;
    testing::appendMember(a, testing::storedMember(std::string(200, 'L'), testing::bytesOf("long")));
    testing::appendMember(a, testing::storedMember("s.txt", testing::bytesOf("short")));
    testing::appendMember(a, testing::deflatedMember("d.txt", testing::wordText(50000, 41)));
    testing::appendCentralDirectoryStart(a);
    archivePath = dir / "oom.yip";
    testing::writeFile(archivePath, a);
  }
};

TEST_F(OutOfMemory, MountWithoutMemoryForTheArchiveRecord) {
  ArchiveSystem system;
  // Reserved up front so adding the mounted archive needs no allocation; the failure then comes
  // from the archive record itself.
  system.mounted.reserve(4);
  const Archive* archive;
  {
    // A limit of 1 makes every allocation of one byte or more fail.
    FailingAllocations fail(1);
    archive = mountArchive(system, archivePath, 0);
  }
  EXPECT_EQ(archive, nullptr);
  EXPECT_EQ(takeArchiveError(system), kErrorNoMemory);
  EXPECT_TRUE(system.mounted.empty());
}

TEST_F(OutOfMemory, EntryThatCannotBeStoredIsSkipped) {
  ArchiveSystem system;
  system.mounted.reserve(4);
  const Archive* archive;
  {
    FailingAllocations fail(150);  // the 200-byte name does not fit; two entry records do
    archive = mountArchive(system, archivePath, 0);
  }
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(takeArchiveError(system), 0);
  // The member count is still 3 while only two entries are stored: the walk skips the member it
  // cannot store and goes on.
  EXPECT_EQ(archive->memberCount, 3);
  ASSERT_EQ(archive->entries.size(), 2u);
  // The long-named member comes first in the archive, so after it is skipped s.txt is at index 0.
  EXPECT_EQ(archive->entries[0].name, "s.txt");
}

TEST_F(OutOfMemory, OpenWithoutMemoryForTheCursorClearsTheRecord) {
  ArchiveSystem system;
  ASSERT_NE(mountArchive(system, archivePath, 0), nullptr);
  ArchiveFile f;
  assignFile(f, "s.txt");
  {
    FailingAllocations fail(1);
    openFile(system, f, 1);
  }
  EXPECT_EQ(takeArchiveError(system), kErrorNoMemory);
  // A failed open leaves handle and mode at 0, so the next read reports the file as not open.
  EXPECT_EQ(f.handle, 0);
  EXPECT_EQ(f.mode, 0u);
  char buffer[4];
  readBlock(system, f, buffer, 4);
  EXPECT_EQ(takeArchiveError(system), kErrorFileNotOpen);
}

TEST_F(OutOfMemory, DeflatedReadWithoutMemoryForTheWindow) {
  ArchiveSystem system;
  ASSERT_NE(mountArchive(system, archivePath, 0), nullptr);
  ArchiveFile f;
  assignFile(f, "d.txt");
  openFile(system, f, 1);
  ASSERT_EQ(takeArchiveError(system), 0);
  // With the position set at 5, the failed read must leave it there; the later read with memory
  // then runs from 5 to 105.
  seekFile(system, f, 5);
  Bytes buffer(100);
  {
    // Only allocations as large as the inflate window fail, so smaller ones still succeed.
    FailingAllocations fail(kInflateWindowSize);
    readBlock(system, f, buffer.data(), 100);
  }
  EXPECT_EQ(takeArchiveError(system), kErrorNoMemory);
  EXPECT_EQ(filePosition(system, f), 5u);
  readBlock(system, f, buffer.data(), 100);
  EXPECT_EQ(takeArchiveError(system), 0);
  EXPECT_EQ(filePosition(system, f), 105u);
  closeFile(system, f);
}

TEST_F(OutOfMemory, WholeFileLoadsReportNoMemory) {
  ArchiveSystem system;
  ASSERT_NE(mountArchive(system, archivePath, 0), nullptr);
  WholeFile d;
  {
    // For the deflated member, a failed load reports no memory, is not complete and keeps no
    // bytes.
    FailingAllocations fail(kInflateWindowSize);
    d = loadWholeFile(system, "d.txt");
  }
  EXPECT_EQ(d.readError, kErrorNoMemory);
  EXPECT_FALSE(d.complete());
  EXPECT_TRUE(d.bytes.empty());
  WholeFile plain;
  testing::writeFile(dir / "plain.bin", testing::noise(10000, 42));
  {
    // The limit equals the file's 10000 bytes, so the buffer fails after the size is known: size
    // stays 10000 with 0 bytes delivered.
    FailingAllocations fail(10000);
    plain = loadWholeFile(system, dir / "plain.bin");
  }
  EXPECT_EQ(plain.readError, kErrorNoMemory);
  EXPECT_EQ(plain.size, 10000u);
  EXPECT_EQ(plain.delivered, 0u);
}

}  // namespace
}  // namespace marovel::archive
