// directory.hpp: mounting archives and finding members by name.
// Mounting walks the ZIP local headers from the first byte of the file (the central directory is
// never read) and appends the archive to the system's mounted list; lookups search every mounted
// archive in mount order, entries in header order, and the first match wins.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/archive_system.hpp"

namespace marovel::archive {

// Mounts fileName; returns the archive (owned by `system`) or nullptr. Sets archiveError: 0, the
// open's errno, 259/260 when the walk stopped early (the archive stays mounted with the entries
// walked so far), 257 when memory ran out.
Archive* mountArchive(ArchiveSystem& system, std::string_view fileName, std::int32_t prefixOption);

// Reads the local header at `offset` of the archive into the header scratch; true when a member
// header was read. Sets archiveError to 0 (central directory reached), 259 or 260.
bool readLocalHeader(ArchiveSystem& system, const Archive& archive, std::uint64_t offset);

// Upper-cases a..z and turns '/' into '\'; every other byte stays.
std::string normaliseMemberName(std::string_view name);

// Where findEntry found a name.
struct EntryLocation {
  const Archive* archive = nullptr;
  const ArchiveEntry* entry = nullptr;
  explicit operator bool() const { return entry != nullptr; }
};

// Finds the first entry whose normalised name equals the normalised `name` (whole path).
EntryLocation findEntry(const ArchiveSystem& system, std::string_view name);

}  // namespace marovel::archive
