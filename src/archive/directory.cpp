// directory.cpp: mounting (the local-header walk) and name lookup.
#include "archive/directory.hpp"

#include <cstring>
#include <new>

#include "archive/error_codes.hpp"
#include "archive/plain_file.hpp"

namespace marovel::archive {
namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr std::uint64_t kSignatureBytes = 4;
constexpr std::uint32_t kFieldLimit = 256;  // names and extra fields must stay below this

// Offsets inside the 26 header bytes that follow the signature.
constexpr std::size_t kOffMethod = 4;
constexpr std::size_t kOffTime = 6;
constexpr std::size_t kOffDate = 8;
constexpr std::size_t kOffCompressedSize = 14;
constexpr std::size_t kOffSize = 18;
constexpr std::size_t kOffNameLength = 22;
constexpr std::size_t kOffExtraLength = 24;

std::uint32_t le16(const std::uint8_t* p) { return p[0] | (static_cast<std::uint32_t>(p[1]) << 8); }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | (le16(p + 2) << 16); }

// The last path component ('/', '\' and a drive's ':' separate).
std::string_view baseWithExtension(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// The last component without its extension (which runs from its last '.').
std::string_view baseWithoutExtension(std::string_view path) {
  std::string_view base = baseWithExtension(path);
  const std::size_t dot = base.find_last_of('.');
  return dot == std::string_view::npos ? base : base.substr(0, dot);
}

// Reads exactly n bytes at offset; false on a short read or an error.
bool readExactly(const Archive& archive, std::uint64_t offset, void* buffer, std::uint64_t n) {
  std::int32_t error = 0;
  return readPlainAt(archive.file, offset, buffer, n, error) == static_cast<std::int64_t>(n);
}

}  // namespace

Archive::~Archive() {
  if (file >= 0) closePlain(file);
}

// Reads one local header into the scratch.
bool readLocalHeader(ArchiveSystem& system, const Archive& archive, std::uint64_t offset) {
  system.archiveError = kErrorNone;
  std::uint8_t signatureBytes[kSignatureBytes];
  if (!readExactly(archive, offset, signatureBytes, kSignatureBytes)) {
    system.archiveError = kErrorBadLocalHeader;
    return false;
  }
  const std::uint32_t signature = le32(signatureBytes);
  if (signature == kCentralHeaderSignature) return false;
  if (signature != kLocalHeaderSignature) {
    system.archiveError = kErrorBadLocalHeader;
    return false;
  }
  std::uint8_t* scratch = system.headerScratch.data();
  std::uint64_t at = offset + kSignatureBytes;
  if (!readExactly(archive, at, scratch, kLocalHeaderFixedBytes)) {
    system.archiveError = kErrorBadLocalHeader;
    return false;
  }
  at += kLocalHeaderFixedBytes;
  const std::uint32_t nameLength = le16(scratch + kOffNameLength);
  if (nameLength >= kFieldLimit) {
    system.archiveError = kErrorHeaderFieldTooLong;
    return false;
  }
  if (!readExactly(archive, at, scratch + kLocalHeaderFixedBytes, nameLength)) {
    system.archiveError = kErrorBadLocalHeader;
    return false;
  }
  at += nameLength;
  const std::uint32_t extraLength = le16(scratch + kOffExtraLength);
  if (extraLength >= kFieldLimit) {
    system.archiveError = kErrorHeaderFieldTooLong;
    return false;
  }
  if (!readExactly(archive, at, scratch + kLocalHeaderFixedBytes + nameLength, extraLength)) {
    system.archiveError = kErrorBadLocalHeader;
    return false;
  }
  return true;
}

// Mounts an archive and walks its local headers.
Archive* mountArchive(ArchiveSystem& system, std::string_view fileName, std::int32_t prefixOption) {
  system.archiveError = kErrorNone;
  Archive* archive = nullptr;
  try {
    system.mounted.push_back(std::make_unique<Archive>());
    archive = system.mounted.back().get();
  } catch (const std::bad_alloc&) {
    system.archiveError = kErrorNoMemory;
    return nullptr;
  }

  std::int32_t openError = 0;
  const std::string path(fileName.substr(0, kMaxNameLength));
  archive->file = openPlainReadOnly(path, openError);
  if (archive->file < 0) {
    system.mounted.pop_back();
    system.archiveError = openError;
    return nullptr;
  }
  try {
    archive->name = std::string(baseWithExtension(path));
  } catch (const std::bad_alloc&) {
    system.mounted.pop_back();
    system.archiveError = kErrorNoMemory;
    return nullptr;
  }
  archive->prefixOption = prefixOption;
  archive->memberCount = 0;
  const std::string_view prefix = baseWithoutExtension(path);

  std::uint64_t offset = 0;
  while (readLocalHeader(system, *archive, offset)) {
    ++archive->memberCount;
    const std::uint8_t* scratch = system.headerScratch.data();
    const std::uint32_t nameLength = le16(scratch + kOffNameLength);
    const std::uint32_t extraLength = le16(scratch + kOffExtraLength);
    const std::uint64_t dataOffset =
        offset + kSignatureBytes + kLocalHeaderFixedBytes + nameLength + extraLength;
    const std::uint32_t compressedSize = le32(scratch + kOffCompressedSize);
    // Offsets are 32-bit: a header that would put its data or the next header beyond that range
    // cannot be followed, so the walk ends there as at a missing header.
    const std::uint64_t next = dataOffset + compressedSize;
    if (dataOffset > UINT32_MAX) {
      system.archiveError = kErrorBadLocalHeader;
      break;
    }

    const char* rawName = reinterpret_cast<const char*>(scratch + kLocalHeaderFixedBytes);
    const std::size_t storedLength = ::strnlen(rawName, nameLength);
    try {
      ArchiveEntry entry;
      if (prefixOption != 0) {
        entry.name.reserve(kMaxNameLength);
        entry.name.append(prefix).append(1, '\\').append(rawName, storedLength);
        if (entry.name.size() > kMaxNameLength) entry.name.resize(kMaxNameLength);
      } else {
        entry.name.assign(rawName, storedLength);
      }
      entry.method = static_cast<std::int32_t>(le16(scratch + kOffMethod));
      entry.dataOffset = static_cast<std::uint32_t>(dataOffset);
      entry.compressedSize = compressedSize;
      entry.size = le32(scratch + kOffSize);
      entry.dosDateTime = le16(scratch + kOffDate) * 65536u + le16(scratch + kOffTime);
      archive->entries.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
      // An entry that cannot be stored is skipped; the walk goes on.
    }
    if (next > UINT32_MAX) {
      system.archiveError = kErrorBadLocalHeader;
      break;
    }
    offset = next;
  }
  return archive;
}

// Upper-case a..z, '/' to '\'.
std::string normaliseMemberName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == '/') c = '\\';
    else if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// First entry, in mount order and header order, whose normalised name equals the key.
EntryLocation findEntry(const ArchiveSystem& system, std::string_view name) {
  if (system.mounted.empty()) return {};
  const std::string key = normaliseMemberName(name);
  for (const auto& archive : system.mounted) {
    for (const ArchiveEntry& entry : archive->entries) {
      if (entry.name.size() == key.size() && normaliseMemberName(entry.name) == key)
        return {archive.get(), &entry};
    }
  }
  return {};
}

}  // namespace marovel::archive
