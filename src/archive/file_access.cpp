// file_access.cpp: the handle operations over plain files and archived members.
// Plain files are POSIX descriptors opened read-only; their errors are errno values. A member is
// served through its MemberCursor: stored data straight from the archive file, deflated data
// through a decoding run per read (inflate_slice).
#include "archive/file_access.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "archive/directory.hpp"
#include "archive/inflate_slice.hpp"
#include "archive/plain_file.hpp"

namespace marovel::archive {
namespace {

bool isPlainOpen(const ArchiveFile& file) {
  return file.mode == kModeInput || file.mode == kModeOutput || file.mode == kModeInOut;
}

// Lets go of what an open record holds, without touching any code.
void releaseHeld(ArchiveFile& file) {
  if (MemberCursor* cursor = memberCursorOf(file)) {
    delete cursor;
  } else if (isPlainOpen(file) && file.handle > 0) {
    closePlain(file.handle);
  }
  file.mode = kModeClosed;
}

void clearRecord(ArchiveFile& file) {
  file.handle = kHandleNeverAssigned;
  file.mode = 0;
  file.recordSize = 0;
  file.userData.fill(0);
  file.name.fill(0);
}

void copyName(ArchiveFile& file, std::string_view name) {
  const std::size_t n = std::min(name.size(), kMaxNameLength);
  std::memcpy(file.name.data(), name.data(), n);
  file.name[n] = '\0';
}

std::string nameOf(const ArchiveFile& file) {
  return std::string(file.name.data(), ::strnlen(file.name.data(), file.name.size()));
}

void storeCursor(ArchiveFile& file, MemberCursor* cursor) {
  std::memcpy(file.userData.data(), &cursor, sizeof cursor);
  file.userData[15] = kMemberMarker;
}

// Record counts are 32-bit; a request larger than that reads as much as 32 bits can count.
std::uint32_t bytesFor(std::uint32_t count, std::uint32_t recordSize) {
  const std::uint64_t n = static_cast<std::uint64_t>(count) * recordSize;
  return n > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(n);
}

// Bytes the archive file really holds from `offset` on (0 when it cannot tell).
std::uint64_t bytesAvailableFrom(const Archive& archive, std::uint64_t offset) {
  struct stat info {};
  if (::fstat(archive.file, &info) != 0) return 0;
  const auto length = static_cast<std::uint64_t>(info.st_size);
  return length > offset ? length - offset : 0;
}

}  // namespace

ArchiveFile::~ArchiveFile() { releaseHeld(*this); }

// A fresh cursor over an entry.
MemberCursor cursorForEntry(const Archive& archive, const ArchiveEntry& entry) {
  MemberCursor cursor;
  cursor.archive = &archive;
  cursor.method = entry.method;
  cursor.dataOffset = entry.dataOffset;
  cursor.compressedSize = entry.compressedSize;
  cursor.size = entry.size;
  cursor.position = 0;
  cursor.dosDateTime = entry.dosDateTime;
  cursor.refusedWith = entry.refusedWith;
  return cursor;
}

// The cursor stored in userData while a member is open.
MemberCursor* memberCursorOf(const ArchiveFile& file) {
  if (file.mode != kModeMember || file.userData[15] != kMemberMarker) return nullptr;
  MemberCursor* cursor = nullptr;
  std::memcpy(&cursor, file.userData.data(), sizeof cursor);
  return cursor;
}

// Clears the record and gives it a name.
void assignFile(ArchiveFile& file, std::string_view name) {
  releaseHeld(file);
  clearRecord(file);
  file.handle = kHandleNone;
  file.mode = kModeClosed;
  copyName(file, name);
}

// Plain file first (read-only), then the mounted archives.
void openFile(ArchiveSystem& system, ArchiveFile& file, std::uint32_t recordSize) {
  system.archiveError = kErrorNone;
  // Every count is divided by the record size; a zero record size counts as 1.
  if (recordSize == 0) recordSize = 1;
  std::string name;
  std::string path;
  try {
    name = nameOf(file);
    path = plainPathOf(name);
  } catch (const std::bad_alloc&) {
    system.archiveError = kErrorNoMemory;
    return;
  }
  // Re-opening an open record closes what it held first.
  if (isPlainOpen(file) || memberCursorOf(file)) {
    releaseHeld(file);
    file.handle = kHandleNone;
  }

  if (system.looseFilesFirst && isOrdinaryVisibleFile(path)) {
    std::int32_t error = 0;
    const int fd = openPlainReadOnly(path, error);
    system.pendingIoResult = 0;
    if (fd < 0) {
      system.archiveError = error;
      return;
    }
    file.handle = fd;
    file.mode = kModeInput;
    file.recordSize = recordSize;
    file.userData.fill(0);
    return;
  }
  // A member not found while an archive could not be opened may well be in that archive: its
  // code says why, where "not found" would hide it.
  const std::int32_t notFound =
      system.unopenedArchiveError != kErrorNone ? system.unopenedArchiveError : kErrorFileNotFound;
  if (system.mounted.empty()) {
    system.archiveError = notFound;
    return;
  }
  EntryLocation found;
  try {
    found = findEntry(system, name);
  } catch (const std::bad_alloc&) {
    system.archiveError = kErrorNoMemory;
    return;
  }
  if (!found) {
    system.archiveError = notFound;
    return;
  }
  clearRecord(file);
  auto* cursor = new (std::nothrow) MemberCursor;
  if (cursor == nullptr) {
    system.archiveError = kErrorNoMemory;
    return;
  }
  *cursor = cursorForEntry(*found.archive, *found.entry);
  file.handle = kHandleMember;
  file.mode = kModeMember;
  file.recordSize = recordSize;
  storeCursor(file, cursor);
  copyName(file, name);
}

// Reads n bytes of an open member at its position.
std::int32_t readMemberSlice(ArchiveSystem& system, MemberCursor& cursor, void* destination, std::uint32_t n,
                             std::uint32_t& delivered) {
  delivered = 0;
  if (cursor.refusedWith != kErrorNone) return cursor.refusedWith;
  if (cursor.position >= cursor.size) return kErrorNone;
  if (n > cursor.size - cursor.position) n = cursor.size - cursor.position;
  if (cursor.method == kMethodStored) {
    std::int32_t error = 0;
    const std::int64_t got =
        readPlainAt(cursor.archive->file, static_cast<std::uint64_t>(cursor.dataOffset) + cursor.position,
                    destination, n, error);
    if (got < 0) return error;
    cursor.position += static_cast<std::uint32_t>(got);
    delivered = static_cast<std::uint32_t>(got);
    return kErrorNone;
  }
  if (cursor.method != kMethodDeflated) return kErrorUnsupportedMethod;
  std::uint32_t written = 0;
  const std::int32_t result = inflateSlice(system, cursor, destination, n, written);
  if (result != kErrorNone) return result;
  cursor.position += n;  // n was cut to the member's size, so this stays within it
  delivered = written;
  return kErrorNone;
}

// Reads records from a plain file or a member.
void readBlock(ArchiveSystem& system, ArchiveFile& file, void* buffer, std::uint32_t count,
               std::uint32_t* delivered) {
  system.archiveError = kErrorNone;
  if (count == 0) return;
  if (file.handle == kHandleNeverAssigned) {
    system.archiveError = kErrorFileNotOpen;
    return;
  }
  const std::uint32_t recordSize = file.recordSize == 0 ? 1 : file.recordSize;
  if (MemberCursor* cursor = memberCursorOf(file)) {
    std::uint32_t bytes = 0;
    const std::int32_t result = readMemberSlice(system, *cursor, buffer, bytesFor(count, recordSize), bytes);
    if (result != kErrorNone) {
      system.archiveError = result;
      return;
    }
    if (delivered) *delivered = bytes / recordSize;
    return;
  }
  system.pendingIoResult = 0;
  if (!isPlainOpen(file)) {
    system.archiveError = kErrorFileNotOpen;
    return;
  }
  std::int32_t error = 0;
  const std::int64_t got =
      readPlainSequential(file.handle, buffer, static_cast<std::uint64_t>(count) * recordSize, error);
  if (got < 0) {
    system.archiveError = error;
    return;
  }
  if (delivered) *delivered = static_cast<std::uint32_t>(static_cast<std::uint64_t>(got) / recordSize);
}

// Moves the read position.
void seekFile(ArchiveSystem& system, ArchiveFile& file, std::uint32_t position) {
  system.archiveError = kErrorNone;
  if (file.handle == kHandleNeverAssigned) {
    system.archiveError = kErrorFileNotOpen;
    return;
  }
  if (MemberCursor* cursor = memberCursorOf(file)) {
    if (position > cursor->size) {
      system.archiveError = kErrorSeekOutsideMember;
      return;
    }
    // Stored and deflated reads both position the archive file themselves.
    cursor->position = position;
    return;
  }
  system.pendingIoResult = 0;
  if (!isPlainOpen(file)) {
    system.archiveError = kErrorFileNotOpen;
    return;
  }
  const std::uint32_t recordSize = file.recordSize == 0 ? 1 : file.recordSize;
  const auto offset = static_cast<off_t>(static_cast<std::uint64_t>(position) * recordSize);
  if (::lseek(file.handle, offset, SEEK_SET) < 0) system.archiveError = errno;
}

// The read position.
std::uint32_t filePosition(ArchiveSystem& system, const ArchiveFile& file) {
  if (const MemberCursor* cursor = memberCursorOf(file)) return cursor->position;
  if (!isPlainOpen(file)) {
    system.pendingIoResult = kErrorFileNotOpen;
    return 0;
  }
  const off_t at = ::lseek(file.handle, 0, SEEK_CUR);
  if (at < 0) {
    system.pendingIoResult = errno;
    return 0;
  }
  const std::uint32_t recordSize = file.recordSize == 0 ? 1 : file.recordSize;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(at) / recordSize, UINT32_MAX));
}

// The size in records.
std::uint32_t fileSize(ArchiveSystem& system, const ArchiveFile& file) {
  const std::uint32_t recordSize = file.recordSize == 0 ? 1 : file.recordSize;
  if (const MemberCursor* cursor = memberCursorOf(file)) return cursor->size / recordSize;
  if (!isPlainOpen(file)) {
    system.pendingIoResult = kErrorFileNotOpen;
    return 0;
  }
  struct stat info {};
  if (::fstat(file.handle, &info) != 0) {
    system.pendingIoResult = errno;
    return 0;
  }
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(info.st_size) / recordSize, UINT32_MAX));
}

// At or past the end.
bool endOfFile(ArchiveSystem& system, const ArchiveFile& file) {
  if (file.handle == kHandleNeverAssigned) {
    system.archiveError = kErrorFileNotOpen;
    return false;
  }
  if (const MemberCursor* cursor = memberCursorOf(file)) return cursor->position >= cursor->size;
  system.pendingIoResult = 0;
  if (!isPlainOpen(file)) {
    system.archiveError = kErrorFileNotOpen;
    return true;
  }
  struct stat info {};
  const off_t at = ::lseek(file.handle, 0, SEEK_CUR);
  if (at < 0 || ::fstat(file.handle, &info) != 0) {
    system.archiveError = errno;
    return true;
  }
  system.archiveError = kErrorNone;
  return at >= info.st_size;
}

// Closes the handle.
void closeFile(ArchiveSystem& system, ArchiveFile& file) {
  system.archiveError = kErrorNone;
  if (file.handle == kHandleNeverAssigned) {
    system.archiveError = kErrorFileNotOpen;
    return;
  }
  if (MemberCursor* cursor = memberCursorOf(file)) {
    delete cursor;
    std::fill(file.userData.begin(), file.userData.begin() + sizeof cursor, 0);
    file.mode = kModeClosed;
    return;
  }
  system.pendingIoResult = 0;
  if (!isPlainOpen(file)) {
    system.archiveError = kErrorFileNotOpen;
    return;
  }
  system.archiveError = closePlain(file.handle);
  file.handle = kHandleNone;
  file.mode = kModeClosed;
}

// The pending plain-file result if any, else archiveError; both cleared.
std::int32_t takeArchiveError(ArchiveSystem& system) {
  std::int32_t code = system.archiveError;
  if (system.pendingIoResult != 0) {
    code = system.pendingIoResult;
    system.pendingIoResult = 0;
  }
  system.archiveError = kErrorNone;
  return code;
}

// Reads a whole file. Deflated members decode into a vector that grows with the output; plain
// files and stored members get a buffer no larger than what the file can really deliver.
WholeFile loadWholeFile(ArchiveSystem& system, std::string_view name) {
  WholeFile result;
  ArchiveFile file;
  assignFile(file, name);
  openFile(system, file, 1);
  result.openError = takeArchiveError(system);
  result.size = fileSize(system, file);
  if (result.size > 0) {
    MemberCursor* cursor = memberCursorOf(file);
    if (cursor != nullptr && cursor->refusedWith != kErrorNone) {
      result.readError = cursor->refusedWith;  // what the read would give
    } else if (cursor != nullptr && cursor->method == kMethodDeflated) {
      system.archiveError = kErrorNone;
      const std::int32_t code = inflateSliceInto(system, *cursor, result.size, result.bytes);
      if (code == kErrorNone) {
        cursor->position = cursor->size;
      } else {
        result.bytes.clear();
      }
      result.readError = code;
    } else if (cursor != nullptr && cursor->method != kMethodStored) {
      result.readError = kErrorUnsupportedMethod;  // what the read would give; nothing to allocate
    } else {
      std::uint64_t room = result.size;
      if (cursor != nullptr && cursor->method == kMethodStored)
        room = std::min<std::uint64_t>(room, bytesAvailableFrom(*cursor->archive, cursor->dataOffset));
      try {
        result.bytes.resize(room);
      } catch (const std::bad_alloc&) {
        result.readError = kErrorNoMemory;
      }
      if (result.readError == kErrorNone) {
        std::uint32_t delivered = 0;
        readBlock(system, file, result.bytes.data(), static_cast<std::uint32_t>(room), &delivered);
        result.readError = system.archiveError;
        result.bytes.resize(result.readError == kErrorNone ? delivered : 0);
      }
    }
    result.delivered = static_cast<std::uint32_t>(result.bytes.size());
  }
  closeFile(system, file);
  return result;
}

// The size of a file in bytes.
std::uint32_t queryFileSize(ArchiveSystem& system, std::string_view name) {
  ArchiveFile file;
  assignFile(file, name);
  openFile(system, file, 1);
  const std::uint32_t size = fileSize(system, file);
  closeFile(system, file);
  return size;
}

}  // namespace marovel::archive
