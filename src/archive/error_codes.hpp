// error_codes.hpp: the numeric outcome codes of the archive layer and their meanings.
// Codes below 256 are the errno values of a failed plain-file call, passed through unchanged
// (2 not found, 5 I/O error, 13 access denied, ...); 103 stands for "file not open". The archive
// layer's own codes start at 256 in a fixed order; the ones it sets are named here:
//
//   257  no memory for a new record                  any allocation of a record or a run
//   258  seek outside a packed member                seek beyond a member's size
//   259  missing or invalid local file header        the walk: unexpected signature or end of file
//   260  local file header with a name or extra      the walk: a name or extra field of 256 bytes
//        field too long                              or more
//   262  read error while uncompressing              a deflated read ran out of input
//   263  error in the compressed data                a deflated read met malformed data
//   264  compression method not supported            a read of a member neither stored nor deflated
//   267  central directory missing or unreadable     the walk: a member's sizes follow its data
//                                                    and no usable central directory records them
//   268  local file header disagrees with the        the walk: such a member is not in the central
//        central directory                           directory, or its name, method or sizes differ
//   269  data descriptor missing or disagrees with   the walk: the sizes behind such a member's
//        the central directory                       data are not the recorded ones
//   270  zip64 member or archive beyond 4 GB, not   the walk: a member's zip64 sizes or offsets,
//        supported                                   or the zip64 directory, need more than 32 bits
//   271  encrypted member not supported              a read of an encrypted member
//
// 256, 261, 265 and 266 belong to the same numbering but nothing sets them.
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
inline constexpr std::int32_t kErrorNoCentralDirectory = 267;
inline constexpr std::int32_t kErrorCentralMismatch = 268;
inline constexpr std::int32_t kErrorBadDataDescriptor = 269;
inline constexpr std::int32_t kErrorZip64 = 270;
inline constexpr std::int32_t kErrorEncrypted = 271;

// A short English meaning of a code, e.g. "error in the compressed data" for 263; errno text
// for the passed-through values.
const char* describeArchiveError(std::int32_t code);

}  // namespace marovel::archive
