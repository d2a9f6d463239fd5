// file_access.hpp: one file interface over plain files and archive members.
// A caller-owned ArchiveFile is assigned a name, opened, read in blocks and closed. A plain file
// of that name (ordinary, not hidden) wins over any member; otherwise the mounted archives are
// searched. Every operation leaves its outcome in system.archiveError and never throws.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "archive/archive_system.hpp"
#include "archive/error_codes.hpp"

namespace marovel::archive {

// State words of a handle's `mode`.
inline constexpr std::uint32_t kModeClosed = 0xD7B0;
inline constexpr std::uint32_t kModeInput = 0xD7B1;  // open plain file (the only plain mode used)
inline constexpr std::uint32_t kModeOutput = 0xD7B2;
inline constexpr std::uint32_t kModeInOut = 0xD7B3;
inline constexpr std::uint32_t kModeMember = 0xD7B4;  // open archived member

// `handle` values that are not descriptors.
inline constexpr std::int32_t kHandleNeverAssigned = 0;
inline constexpr std::int32_t kHandleNone = -1;       // after assignFile
inline constexpr std::int32_t kHandleMember = 65535;  // while an archived member is open

// userData byte 15 holds this while an archived member is open; bytes 0..7 hold its cursor.
inline constexpr std::uint8_t kMemberMarker = 127;

// The caller-owned file handle. A zero-initialised record counts as never assigned.
// Destroying a handle that is still open releases what it holds (descriptor or cursor).
struct ArchiveFile {
  std::int32_t handle = kHandleNeverAssigned;
  std::uint32_t mode = 0;
  std::uint32_t recordSize = 0;
  std::array<std::uint8_t, 16> userData{};
  std::array<char, kMaxNameLength + 1> name{};

  ArchiveFile() = default;
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;
  ~ArchiveFile();
};

// A cursor at position 0 of an entry of `archive`.
MemberCursor cursorForEntry(const Archive& archive, const ArchiveEntry& entry);

// The member cursor of a handle with an open archived member, else nullptr.
MemberCursor* memberCursorOf(const ArchiveFile& file);

// Clears the record, gives it `name` (cut to 255 bytes) and leaves it closed.
void assignFile(ArchiveFile& file, std::string_view name);

// Opens the assigned name: a plain file first (read-only), unless system.looseFilesFirst is off,
// then a member of a mounted archive. A name found nowhere gives 2, or the code of an archive
// that could not be opened.
void openFile(ArchiveSystem& system, ArchiveFile& file, std::uint32_t recordSize);

// Reads up to `count` records into `buffer`; `delivered` (optional) receives the records read.
void readBlock(ArchiveSystem& system, ArchiveFile& file, void* buffer, std::uint32_t count,
               std::uint32_t* delivered = nullptr);

// Moves the read position: bytes for a member, records for a plain file.
void seekFile(ArchiveSystem& system, ArchiveFile& file, std::uint32_t position);

// The read position (bytes for a member, records for a plain file).
std::uint32_t filePosition(ArchiveSystem& system, const ArchiveFile& file);

// The size in records; 0 with 103 pending when the handle is not open.
std::uint32_t fileSize(ArchiveSystem& system, const ArchiveFile& file);

// True when the read position is at or past the end.
bool endOfFile(ArchiveSystem& system, const ArchiveFile& file);

// Closes the handle (releases the member cursor or the descriptor).
void closeFile(ArchiveSystem& system, ArchiveFile& file);

// Returns the pending plain-file result if there is one, else archiveError; clears both.
std::int32_t takeArchiveError(ArchiveSystem& system);

// Reads n bytes of an open member at its position; 0 or a code (the entry's refusal code, for
// every read of an encrypted member). Advances the position.
// `delivered` receives the bytes that actually arrived.
std::int32_t readMemberSlice(ArchiveSystem& system, MemberCursor& cursor, void* destination, std::uint32_t n,
                             std::uint32_t& delivered);

// A whole file read by loadWholeFile. `bytes` owns what arrived (bytes.size() == delivered);
// `size` is what the file's size said. A file that is shorter than its size claims, missing, or
// failing to decode has delivered < size; `openError` is the code taken right after the open and
// `readError` the code the read left (0 on success).
struct WholeFile {
  std::vector<std::uint8_t> bytes;
  std::uint32_t size = 0;
  std::uint32_t delivered = 0;
  std::int32_t openError = 0;
  std::int32_t readError = 0;
  bool complete() const { return openError == 0 && readError == 0 && delivered == size; }
};

// Reads the whole file `name` (plain file or member). Never throws; a missing file gives size 0
// and openError 2 (archiveError is left at 103 by the close of the unopened handle).
WholeFile loadWholeFile(ArchiveSystem& system, std::string_view name);

// The size in bytes of the file `name`, 0 when it cannot be opened.
std::uint32_t queryFileSize(ArchiveSystem& system, std::string_view name);

}  // namespace marovel::archive
