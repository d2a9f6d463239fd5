// central_directory.cpp: finding the end record and reading the central directory behind it.
#include "archive/central_directory.hpp"

#include <algorithm>
#include <new>

#include <sys/stat.h>

#include "archive/error_codes.hpp"
#include "archive/plain_file.hpp"
#include "archive/zip_fields.hpp"

namespace marovel::archive {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;

constexpr std::uint64_t kEndRecordBytes = 22;
constexpr std::uint64_t kMaxCommentBytes = 65535;
constexpr std::uint32_t kZip64EndSignature = 0x06064B50;
constexpr std::uint64_t kZip64LocatorBytes = 20;
constexpr std::uint64_t kZip64EndBytes = 56;  // the fixed part of the zip64 end record
constexpr std::uint64_t kCentralFixedBytes = 46;
constexpr std::uint32_t kWideMarker32 = 0xFFFFFFFFu;  // "the value is in the zip64 extra field"
constexpr std::uint32_t kWideMarker16 = 0xFFFFu;

bool readExactly(int file, std::uint64_t offset, std::uint8_t* buffer, std::uint64_t n) {
  std::int32_t error = 0;
  return readPlainAt(file, offset, buffer, n, error) == static_cast<std::int64_t>(n);
}

// Widens the fields that a record marked with all ones from its zip64 extra field (which holds
// them in the order size, compressed size, offset). False when the field is missing or short.
bool widenFromZip64Extra(const std::uint8_t* extra, std::uint32_t length, CentralRecord& r, bool wideSize,
                         bool wideCompressed, bool wideOffset) {
  std::uint32_t blockLength = 0;
  const std::uint8_t* block = findZip64Block(extra, length, blockLength);
  if (block == nullptr) return !(wideSize || wideCompressed || wideOffset);
  r.zip64 = true;
  std::uint32_t field = 0;
  for (auto [wide, target] : {std::pair{wideSize, &r.size}, std::pair{wideCompressed, &r.compressedSize},
                              std::pair{wideOffset, &r.localOffset}}) {
    if (!wide) continue;
    if (field + 8 > blockLength) return false;
    *target = le64(block + field);
    field += 8;
  }
  return true;
}

// Finds the end record in the last 64 KB of the file; its offset, or false.
bool findEndRecord(int file, std::uint64_t fileSize, std::vector<std::uint8_t>& tail,
                   std::uint64_t& tailStart, std::uint64_t& endAt) {
  if (fileSize < kEndRecordBytes) return false;
  const std::uint64_t span = std::min(fileSize, kEndRecordBytes + kMaxCommentBytes);
  tailStart = fileSize - span;
  tail.resize(span);
  if (!readExactly(file, tailStart, tail.data(), span)) return false;
  // The last signature whose comment fits in the file; a comment may hold the bytes "PK\5\6".
  for (std::uint64_t i = span - kEndRecordBytes + 1; i-- > 0;) {
    if (le32(&tail[i]) != kEndSignature) continue;
    if (i + kEndRecordBytes + le16(&tail[i + 20]) > span) continue;
    endAt = tailStart + i;
    return true;
  }
  return false;
}

// Where the directory is and how many records it holds, from the end record or, when a zip64
// locator stands before it, from the zip64 end record the locator points to.
struct DirectoryPlace {
  std::uint64_t count = 0;
  std::uint64_t bytes = 0;
  std::uint64_t offset = 0;
  std::uint64_t endsBefore = 0;  // the directory must end at or before this offset
};

// 0, kErrorNoCentralDirectory (records missing, on other disks or out of place) or kErrorZip64
// (the directory is marked as zip64 but needs more than 32 bits).
std::int32_t placeDirectory(int file, const std::uint8_t* end, std::uint64_t endAt, bool locatorBefore,
                            DirectoryPlace& place) {
  place.count = le16(end + 10);
  place.bytes = le32(end + 12);
  place.offset = le32(end + 16);
  place.endsBefore = endAt;
  if (le16(end + 4) != 0 || le16(end + 6) != 0) return kErrorNoCentralDirectory;  // one disk only
  const bool marked =
      place.offset == kWideMarker32 || place.bytes == kWideMarker32 || place.count == kWideMarker16;
  if (!locatorBefore) return marked ? kErrorZip64 : kErrorNone;
  std::uint8_t locator[kZip64LocatorBytes];
  const std::uint64_t locatorAt = endAt - kZip64LocatorBytes;
  if (!readExactly(file, locatorAt, locator, kZip64LocatorBytes)) return kErrorNoCentralDirectory;
  const std::uint64_t recordAt = le64(locator + 8);
  if (le32(locator + 4) != 0 || le32(locator + 16) > 1) return kErrorNoCentralDirectory;
  if (recordAt > locatorAt || locatorAt - recordAt < kZip64EndBytes) return kErrorNoCentralDirectory;
  std::uint8_t record[kZip64EndBytes];
  if (!readExactly(file, recordAt, record, kZip64EndBytes) || le32(record) != kZip64EndSignature)
    return kErrorNoCentralDirectory;
  if (le32(record + 16) != 0 || le32(record + 20) != 0) return kErrorNoCentralDirectory;
  place.count = le64(record + 32);
  place.bytes = le64(record + 40);
  place.offset = le64(record + 48);
  place.endsBefore = recordAt;
  // Offsets and sizes are held in 32 bits: a directory beyond them cannot be read.
  if (place.count > UINT32_MAX || place.bytes > UINT32_MAX || place.offset > UINT32_MAX) return kErrorZip64;
  return kErrorNone;
}

}  // namespace

const CentralRecord* CentralDirectory::find(std::uint64_t localOffset) const {
  const auto it =
      std::lower_bound(records.begin(), records.end(), localOffset,
                       [](const CentralRecord& r, std::uint64_t at) { return r.localOffset < at; });
  return it != records.end() && it->localOffset == localOffset ? &*it : nullptr;
}

std::int32_t readCentralDirectory(int file, CentralDirectory& out) {
  try {
    out.records.clear();
    struct stat info {};
    if (::fstat(file, &info) != 0) return kErrorNoCentralDirectory;
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    std::vector<std::uint8_t> tail;
    std::uint64_t tailStart = 0;
    std::uint64_t endAt = 0;
    if (!findEndRecord(file, fileSize, tail, tailStart, endAt)) return kErrorNoCentralDirectory;
    const std::uint8_t* end = &tail[endAt - tailStart];
    const bool locatorBefore = endAt >= kZip64LocatorBytes && endAt - kZip64LocatorBytes >= tailStart &&
                               le32(end - kZip64LocatorBytes) == kZip64LocatorSignature;
    DirectoryPlace place;
    if (const std::int32_t code = placeDirectory(file, end, endAt, locatorBefore, place)) return code;
    // The directory lies wholly before its end record (the zip64 one where there is one).
    if (place.offset + place.bytes > place.endsBefore) return kErrorNoCentralDirectory;
    const auto count = static_cast<std::uint32_t>(place.count);
    const auto directoryBytes = static_cast<std::uint32_t>(place.bytes);
    const auto directoryOffset = static_cast<std::uint32_t>(place.offset);
    // Every record takes at least its fixed part: a count beyond that is not believed.
    if (std::uint64_t{count} * kCentralFixedBytes > directoryBytes) return kErrorNoCentralDirectory;

    std::vector<std::uint8_t> bytes(directoryBytes);
    if (!readExactly(file, directoryOffset, bytes.data(), directoryBytes)) return kErrorNoCentralDirectory;
    out.records.reserve(count);
    std::uint64_t at = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (at + kCentralFixedBytes > directoryBytes) return kErrorNoCentralDirectory;
      const std::uint8_t* h = bytes.data() + at;
      if (le32(h) != kCentralSignature) return kErrorNoCentralDirectory;
      const std::uint32_t nameLength = le16(h + 28);
      const std::uint32_t extraLength = le16(h + 30);
      const std::uint32_t commentLength = le16(h + 32);
      const std::uint64_t recordBytes = kCentralFixedBytes + nameLength + extraLength + commentLength;
      if (at + recordBytes > directoryBytes) return kErrorNoCentralDirectory;
      CentralRecord r;
      r.flags = static_cast<std::uint16_t>(le16(h + 8));
      r.method = static_cast<std::uint16_t>(le16(h + 10));
      r.crc = le32(h + 16);
      r.compressedSize = le32(h + 20);
      r.size = le32(h + 24);
      r.localOffset = le32(h + 42);
      r.name.assign(reinterpret_cast<const char*>(h + kCentralFixedBytes), nameLength);
      if (!widenFromZip64Extra(h + kCentralFixedBytes + nameLength, extraLength, r, r.size == kWideMarker32,
                               r.compressedSize == kWideMarker32, r.localOffset == kWideMarker32))
        return kErrorNoCentralDirectory;
      out.records.push_back(std::move(r));
      at += recordBytes;
    }
    std::stable_sort(
        out.records.begin(), out.records.end(),
        [](const CentralRecord& a, const CentralRecord& b) { return a.localOffset < b.localOffset; });
    return kErrorNone;
  } catch (const std::bad_alloc&) {
    out.records.clear();
    return kErrorNoMemory;
  }
}

}  // namespace marovel::archive
