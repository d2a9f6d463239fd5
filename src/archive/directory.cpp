// directory.cpp: mounting (the local-header walk) and name lookup.
#include "archive/directory.hpp"

#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "archive/central_directory.hpp"
#include "archive/error_codes.hpp"
#include "archive/plain_file.hpp"
#include "archive/zip_fields.hpp"

namespace marovel::archive {
namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr std::uint64_t kSignatureBytes = 4;
constexpr std::uint32_t kFieldLimit = 256;  // names and extra fields must stay below this

// General-purpose flags the walk looks at.
constexpr std::uint32_t kFlagEncrypted = 0x0001;
constexpr std::uint32_t kFlagSizesFollowData = 0x0008;  // zero sizes here, a descriptor after the data

constexpr std::uint32_t kDescriptorSignature = 0x08074B50;  // optional before a data descriptor
constexpr std::uint32_t kAllOnes32 = 0xFFFFFFFFu;

// Offsets inside the 26 header bytes that follow the signature.
constexpr std::size_t kOffFlags = 2;
constexpr std::size_t kOffMethod = 4;
constexpr std::size_t kOffTime = 6;
constexpr std::size_t kOffDate = 8;
constexpr std::size_t kOffCrc = 10;
constexpr std::size_t kOffCompressedSize = 14;
constexpr std::size_t kOffSize = 18;
constexpr std::size_t kOffNameLength = 22;
constexpr std::size_t kOffExtraLength = 24;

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

// True when an extra field holds a zip64 block (the member's sizes are then 64-bit).
bool hasZip64Block(const std::uint8_t* extra, std::uint32_t length) {
  std::uint32_t blockLength = 0;
  return findZip64Block(extra, length, blockLength) != nullptr;
}

// The sizes of a member whose local header marks one or both with all ones, taken from the
// zip64 block of its extra field (Info-ZIP's -fz, Python's force_zip64, Java and .NET past 4 GB).
// The block holds both sizes, the size first, when it has room for them; a shorter block holds
// only the marked ones, in the same order. Without a block the header's values stand (a member
// of exactly 4 GB - 1 bytes). 0, kErrorBadLocalHeader for a block too short for the marked sizes,
// or kErrorZip64 for a size beyond the 32 bits an entry holds.
std::int32_t widenLocalSizes(const std::uint8_t* extra, std::uint32_t extraLength,
                             std::uint32_t& compressedSize, std::uint32_t& size) {
  const bool wideSize = size == kAllOnes32;
  const bool wideCompressed = compressedSize == kAllOnes32;
  if (!wideSize && !wideCompressed) return kErrorNone;
  std::uint32_t blockLength = 0;
  const std::uint8_t* block = findZip64Block(extra, extraLength, blockLength);
  if (block == nullptr) return kErrorNone;
  std::uint64_t wideSizeValue = size;
  std::uint64_t wideCompressedValue = compressedSize;
  if (blockLength >= 16) {
    if (wideSize) wideSizeValue = le64(block);
    if (wideCompressed) wideCompressedValue = le64(block + 8);
  } else {
    std::uint32_t at = 0;
    for (auto [wide, target] :
         {std::pair{wideSize, &wideSizeValue}, std::pair{wideCompressed, &wideCompressedValue}}) {
      if (!wide) continue;
      if (at + 8 > blockLength) return kErrorBadLocalHeader;
      *target = le64(block + at);
      at += 8;
    }
  }
  if (wideSizeValue > UINT32_MAX || wideCompressedValue > UINT32_MAX) return kErrorZip64;
  size = static_cast<std::uint32_t>(wideSizeValue);
  compressedSize = static_cast<std::uint32_t>(wideCompressedValue);
  return kErrorNone;
}

// What the walk learns about a member whose local header leaves its sizes to a descriptor.
struct StreamedMember {
  std::uint32_t compressedSize = 0;
  std::uint32_t size = 0;
  std::uint32_t descriptorBytes = 0;  // what lies between the data and the next header
};

// A size in a local header with flag bit 3 is either not given (0, or all ones with zip64) or
// must be the recorded one.
bool agrees(std::uint32_t local, std::uint64_t recorded) {
  return local == 0 || local == kAllOnes32 || local == recorded;
}

// Finds the data descriptor behind the data: with or without its signature, 32-bit sizes or (with
// zip64) 64-bit ones. A layout must hold exactly the recorded CRC and sizes; when several do (an
// empty member's zeros read alike in all of them), the one followed by the next header wins.
std::int32_t measureDescriptor(const Archive& archive, std::uint64_t at, const CentralRecord& r,
                               bool wideFirst, std::uint32_t& bytes) {
  std::uint8_t d[28] = {};
  std::int32_t error = 0;
  const std::int64_t got = readPlainAt(archive.file, at, d, sizeof d, error);
  if (got < 0) return kErrorBadDataDescriptor;
  struct Layout {
    bool signature;
    bool wide;
  };
  const Layout narrowFirst[] = {{true, false}, {false, false}, {true, true}, {false, true}};
  const Layout wideOrder[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  std::uint32_t firstMatch = 0;
  for (const Layout& l : wideFirst ? wideOrder : narrowFirst) {
    const std::uint32_t lead = l.signature ? 4 : 0;
    const std::uint32_t length = lead + (l.wide ? 20 : 12);
    if (length > got) continue;
    if (l.signature && le32(d) != kDescriptorSignature) continue;
    const std::uint8_t* p = d + lead;
    const std::uint64_t compressed = l.wide ? le64(p + 4) : le32(p + 4);
    const std::uint64_t size = l.wide ? le64(p + 12) : le32(p + 8);
    if (le32(p) != r.crc || compressed != r.compressedSize || size != r.size) continue;
    if (firstMatch == 0) firstMatch = length;
    const bool headerFollows = length + 4 <= got && (le32(d + length) == kLocalHeaderSignature ||
                                                     le32(d + length) == kCentralHeaderSignature);
    if (headerFollows || length == got) {
      bytes = length;
      return kErrorNone;
    }
  }
  if (firstMatch == 0) return kErrorBadDataDescriptor;
  bytes = firstMatch;
  return kErrorNone;
}

// The sizes of the member whose header (in the scratch) starts at `headerOffset` and has flag
// bit 3: taken from the central directory, read on the first such member, after checking that
// the directory's record and the descriptor agree with the header.
std::int32_t resolveStreamedMember(ArchiveSystem& system, const Archive& archive,
                                   std::optional<CentralDirectory>& central, std::uint64_t headerOffset,
                                   std::uint64_t dataOffset, StreamedMember& out) {
  if (!central) {
    central.emplace();
    if (const std::int32_t code = readCentralDirectory(archive.file, *central)) return code;
  }
  const std::uint8_t* scratch = system.headerScratch.data();
  const std::uint32_t nameLength = le16(scratch + kOffNameLength);
  const std::uint32_t extraLength = le16(scratch + kOffExtraLength);
  const CentralRecord* r = central->find(headerOffset);
  if (r == nullptr || r->name.size() != nameLength ||
      std::memcmp(r->name.data(), scratch + kLocalHeaderFixedBytes, nameLength) != 0 ||
      r->method != le16(scratch + kOffMethod) || !agrees(le32(scratch + kOffCrc), r->crc) ||
      !agrees(le32(scratch + kOffCompressedSize), r->compressedSize) ||
      !agrees(le32(scratch + kOffSize), r->size))
    return kErrorCentralMismatch;
  const bool localZip64 = hasZip64Block(scratch + kLocalHeaderFixedBytes + nameLength, extraLength);
  // Offsets and sizes are 32-bit here: a member beyond that cannot be listed or walked past.
  if (r->compressedSize > UINT32_MAX || r->size > UINT32_MAX) return kErrorZip64;
  out.compressedSize = static_cast<std::uint32_t>(r->compressedSize);
  out.size = static_cast<std::uint32_t>(r->size);
  return measureDescriptor(archive, dataOffset + out.compressedSize, *r, localZip64, out.descriptorBytes);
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
    system.unopenedArchiveError = openError;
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

  std::optional<CentralDirectory> central;  // read on the first member with flag bit 3
  std::uint64_t offset = 0;
  while (readLocalHeader(system, *archive, offset)) {
    const std::uint8_t* scratch = system.headerScratch.data();
    const std::uint32_t nameLength = le16(scratch + kOffNameLength);
    const std::uint32_t extraLength = le16(scratch + kOffExtraLength);
    const std::uint32_t flags = le16(scratch + kOffFlags);
    const std::uint64_t dataOffset =
        offset + kSignatureBytes + kLocalHeaderFixedBytes + nameLength + extraLength;
    std::uint32_t compressedSize = le32(scratch + kOffCompressedSize);
    std::uint32_t size = le32(scratch + kOffSize);
    std::uint64_t descriptorBytes = 0;
    // Past 4 GB, a zip64 member's offsets are beyond what an entry holds, not a broken header.
    const std::int32_t beyondOffsets =
        hasZip64Block(scratch + kLocalHeaderFixedBytes + nameLength, extraLength) ? kErrorZip64
                                                                                  : kErrorBadLocalHeader;
    if (!(flags & kFlagSizesFollowData)) {
      const std::int32_t code =
          widenLocalSizes(scratch + kLocalHeaderFixedBytes + nameLength, extraLength, compressedSize, size);
      if (code != kErrorNone) {
        system.archiveError = code;
        break;
      }
    } else {
      // The header's sizes are zero: without the recorded ones the member would read as empty
      // and the next header would be looked for inside its data.
      StreamedMember streamed;
      const std::int32_t code =
          resolveStreamedMember(system, *archive, central, offset, dataOffset, streamed);
      if (code != kErrorNone) {
        system.archiveError = code;
        break;
      }
      compressedSize = streamed.compressedSize;
      size = streamed.size;
      descriptorBytes = streamed.descriptorBytes;
    }
    ++archive->memberCount;
    // Offsets are 32-bit: a header that would put its data or the next header beyond that range
    // cannot be followed, so the walk ends there as at a missing header.
    const std::uint64_t next = dataOffset + compressedSize + descriptorBytes;
    if (dataOffset > UINT32_MAX) {
      system.archiveError = beyondOffsets;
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
      entry.size = size;
      entry.dosDateTime = le16(scratch + kOffDate) * 65536u + le16(scratch + kOffTime);
      // Listed, but never read as if its bytes were the member's.
      if (flags & kFlagEncrypted) entry.refusedWith = kErrorEncrypted;
      archive->entries.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
      // An entry that cannot be stored is skipped; the walk goes on.
    }
    if (next > UINT32_MAX) {
      system.archiveError = beyondOffsets;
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
    if (c == '/')
      c = '\\';
    else if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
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
