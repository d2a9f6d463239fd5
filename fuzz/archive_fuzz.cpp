// archive_fuzz.cpp: libFuzzer target for the archive layer.
// The input is an archive file. It is mounted, listed, every entry is looked up by name, and
// members are read whole, at random slices (chosen from a hash of the input) and in pieces;
// pieces of a member that read whole without error must equal the whole read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include "archive/archive.hpp"

namespace {

namespace ar = marovel::archive;

// Largest slice read at once; a member may claim up to 4 GB.
constexpr std::uint32_t kMaxSlice = 1u << 17;
constexpr std::uint32_t kMaxCompared = 1u << 16;
constexpr std::size_t kMaxEntriesRead = 8;

// The archive lives in a memory file reached through /proc, so each run mounts a real path.
struct Scratch {
  int fd = -1;
  std::string path;
  Scratch() {
    fd = ::memfd_create("archive_fuzz", 0);
    if (fd < 0) std::abort();
    path = "/proc/self/fd/" + std::to_string(fd);
  }
};

struct Rng {
  std::uint32_t state;
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Whole read against up to 64 consecutive pieces of `piece` bytes from piece number `first` on
// (wrapping to the start), for members small enough to compare. Each piece is a read of its own,
// so a cap keeps a run short.
void comparePieces(ar::ArchiveSystem& system, const ar::Archive& archive, const ar::ArchiveEntry& e,
                   std::uint32_t piece, std::uint32_t first) {
  if (e.size > kMaxCompared) return;
  ar::MemberCursor cursor = ar::cursorForEntry(archive, e);
  std::vector<std::uint8_t> whole(e.size);
  std::uint32_t wholeDelivered = 0;
  if (ar::readMemberSlice(system, cursor, whole.data(), e.size, wholeDelivered) != 0) return;
  check(wholeDelivered <= e.size);
  check(cursor.position <= e.size);
  std::vector<std::uint8_t> buffer(piece);
  constexpr std::uint32_t kLimit = 64;
  const std::uint32_t pieces = e.size / piece + 1;
  std::uint32_t count = 0;
  for (std::uint32_t q = (first % pieces) * piece; count < kLimit && count < pieces;
       q = (q + piece < e.size ? q + piece : 0), ++count) {
    cursor.position = q;
    std::uint32_t got = 0;
    check(ar::readMemberSlice(system, cursor, buffer.data(), piece, got) == 0);
    const std::uint32_t end = std::min<std::uint32_t>({q + piece, e.size, wholeDelivered});
    check(got == (end > q ? end - q : 0));
    check(got == 0 || std::memcmp(buffer.data(), whole.data() + q, got) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  if (::ftruncate(scratch.fd, 0) != 0) std::abort();
  if (size > 0 && ::pwrite(scratch.fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  Rng rng{static_cast<std::uint32_t>(crc32(0, data, static_cast<uInt>(size))) | 1u};

  ar::ArchiveSystem system;
  const ar::Archive* archive =
      ar::mountArchive(system, scratch.path, static_cast<std::int32_t>(rng.next() & 1));
  const std::int32_t walk = ar::takeArchiveError(system);
  if (archive == nullptr) return 0;
  check(walk == 0 || walk == ar::kErrorBadLocalHeader || walk == ar::kErrorHeaderFieldTooLong ||
        walk == ar::kErrorNoCentralDirectory || walk == ar::kErrorCentralMismatch ||
        walk == ar::kErrorBadDataDescriptor || walk == ar::kErrorZip64 || walk == ar::kErrorNoMemory);
  check(archive->entries.size() <= static_cast<std::size_t>(archive->memberCount));

  // Listing and lookups: every entry's name finds an entry of the same normalised name.
  for (const ar::ArchiveEntry& e : archive->entries) {
    check(e.name.size() <= ar::kMaxNameLength);
    const ar::EntryLocation found = ar::findEntry(system, e.name);
    check(found && ar::normaliseMemberName(found.entry->name) == ar::normaliseMemberName(e.name));
  }

  std::size_t readCount = 0;
  for (const ar::ArchiveEntry& e : archive->entries) {
    if (readCount++ == kMaxEntriesRead) break;
    ar::ArchiveFile file;
    ar::assignFile(file, e.name);
    ar::openFile(system, file, 1 + (rng.next() % 4 == 0 ? 3 : 0));
    if (ar::takeArchiveError(system) != 0) continue;
    if (ar::memberCursorOf(file) == nullptr) {
      // A loose file of the member's name (in the working directory, or an absolute path such as
      // "/etc/hostname") is opened instead; it is no part of the archive.
      ar::closeFile(system, file);
      continue;
    }
    // Whole-file load through the name.
    const ar::WholeFile whole = ar::loadWholeFile(system, e.name);
    check(whole.bytes.size() == whole.delivered && whole.delivered <= whole.size);

    const std::uint32_t recordSize = file.recordSize;
    const ar::MemberCursor* cursor = ar::memberCursorOf(file);
    const std::uint32_t memberSize = cursor->size;
    for (int i = 0; i < 4; ++i) {
      const auto target = static_cast<std::uint32_t>(rng.next() % (std::uint64_t{memberSize} + 2));
      ar::seekFile(system, file, target);
      const std::int32_t seekCode = ar::takeArchiveError(system);
      check(seekCode == (target > memberSize ? ar::kErrorSeekOutsideMember : 0));
      const std::uint32_t records = 1 + rng.next() % (kMaxSlice / recordSize);
      // Exactly the bytes asked for, so ASan sees a read past them; left unset (not zeroed), so a
      // large slice costs only the pages a short member fills.
      const std::unique_ptr<std::uint8_t[]> buffer(
          new std::uint8_t[static_cast<std::size_t>(records) * recordSize]);
      const std::uint32_t before = ar::filePosition(system, file);
      std::uint32_t delivered = 0;
      ar::readBlock(system, file, buffer.get(), records, &delivered);
      const std::int32_t code = ar::takeArchiveError(system);
      const std::uint32_t after = ar::filePosition(system, file);
      check(after <= memberSize);
      if (code == 0) {
        check(delivered <= records);
      } else {
        check(code == ar::kErrorInflateRead || code == ar::kErrorInflateData ||
              code == ar::kErrorUnsupportedMethod || code == ar::kErrorNoMemory || code == ar::kErrorZip64 ||
              code == ar::kErrorEncrypted || code < 256);
        check(after == before);
      }
    }
    ar::closeFile(system, file);
    check(ar::takeArchiveError(system) == 0);
    const std::uint32_t piece = (rng.next() & 1) ? 7 : 4096;
    comparePieces(system, *archive, e, piece, rng.next());
  }
  return 0;
}
