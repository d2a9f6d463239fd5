// zip_fields.hpp: reading the little-endian fields of ZIP records, and finding the zip64 block
// of an extra field. Private to the archive layer (the walk and the central directory).
#pragma once

#include <cstdint>

namespace marovel::archive {

inline std::uint32_t le16(const std::uint8_t* p) { return p[0] | (static_cast<std::uint32_t>(p[1]) << 8); }
inline std::uint32_t le32(const std::uint8_t* p) { return le16(p) | (le16(p + 2) << 16); }
inline std::uint64_t le64(const std::uint8_t* p) {
  return le32(p) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

// The data of the zip64 block (header ID 1) in an extra field of `length` bytes, or nullptr;
// `blockLength` receives its length. A block that claims to run past the field is not found.
inline const std::uint8_t* findZip64Block(const std::uint8_t* extra, std::uint32_t length,
                                          std::uint32_t& blockLength) {
  constexpr std::uint32_t kZip64ExtraId = 0x0001;
  for (std::uint32_t at = 0; at + 4 <= length;) {
    const std::uint32_t id = le16(extra + at);
    blockLength = le16(extra + at + 2);
    at += 4;
    if (blockLength > length - at) return nullptr;
    if (id == kZip64ExtraId) return extra + at;
    at += blockLength;
  }
  return nullptr;
}

}  // namespace marovel::archive
