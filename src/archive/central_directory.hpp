// central_directory.hpp: the central directory, read only for members whose local header leaves
// the sizes to a data descriptor (general-purpose flag bit 3). Streaming writers put zero sizes
// in such a header; the central directory at the end of the archive records the real ones.
// Private to the archive layer: mounting reads it once, on the first such member.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace marovel::archive {

// One member as the central directory records it (zip64 values already widened).
struct CentralRecord {
  std::uint64_t localOffset = 0;  // where its local header starts
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  bool zip64 = false;  // a zip64 extra field came with the record
  std::string name;    // the stored bytes, exactly
};

// Every record of the central directory, in order of local header offset.
struct CentralDirectory {
  std::vector<CentralRecord> records;
  // The record of the local header at `localOffset`, or nullptr.
  const CentralRecord* find(std::uint64_t localOffset) const;
};

// Reads the central directory of the archive file `file` through its end record; 0, or
// kErrorNoCentralDirectory, kErrorZip64 (the directory itself needs zip64) or kErrorNoMemory.
std::int32_t readCentralDirectory(int file, CentralDirectory& out);

}  // namespace marovel::archive
