// pack.hpp: writes the data set as a ZIP archive with libzip: members in the order given, fixed
// timestamps, deflated or stored as each member asks, sizes in the local headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace marovel::forge {

// One member of the archive.
struct Member {
  std::string name;
  std::vector<std::uint8_t> bytes;
  bool stored = false;  // true: method 0 (stored); false: deflated
};

// The DOS date and time every member carries: 2026-01-01 00:00:00.
inline constexpr std::uint16_t kMemberDosDate = ((2026 - 1980) << 9) | (1 << 5) | 1;
inline constexpr std::uint16_t kMemberDosTime = 0;

// Writes the archive to path (replacing it). Throws std::runtime_error with libzip's message.
void writeArchive(const std::string& path, const std::vector<Member>& members);

}  // namespace marovel::forge
