// le_bytes.hpp: appends 32-bit words and floats to a file's bytes, little-endian, as the meshes
// and key files store them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace marovel::forge {

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// The float's bits as a little-endian word.
inline void putFloat(std::vector<std::uint8_t>& out, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  put32(out, bits);
}

}  // namespace marovel::forge
