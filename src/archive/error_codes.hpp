// error_codes.hpp: the numeric outcome codes of the archive layer and their meanings.
// Codes below 256 are the errno values of a failed plain-file call, passed through unchanged
// (2 not found, 5 I/O error, 13 access denied, ...); 103 stands for "file not open". The archive
// layer's own codes start at 256 in a fixed order; the ones it sets are named here.
#pragma once

#include <cstdint>

namespace marovel::archive {

inline constexpr std::int32_t kErrorNone = 0;
inline constexpr std::int32_t kErrorFileNotFound = 2;
inline constexpr std::int32_t kErrorFileNotOpen = 103;
inline constexpr std::int32_t kErrorNoMemory = 257;
inline constexpr std::int32_t kErrorSeekOutsideMember = 258;
inline constexpr std::int32_t kErrorBadLocalHeader = 259;
inline constexpr std::int32_t kErrorHeaderFieldTooLong = 260;
inline constexpr std::int32_t kErrorInflateRead = 262;
inline constexpr std::int32_t kErrorInflateData = 263;
inline constexpr std::int32_t kErrorUnsupportedMethod = 264;

// A short English meaning of a code, e.g. "error in the compressed data" for 263; errno text
// for the passed-through values.
const char* describeArchiveError(std::int32_t code);

}  // namespace marovel::archive
