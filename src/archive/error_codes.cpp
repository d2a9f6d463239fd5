// error_codes.cpp: meanings of the archive layer's codes.
#include "archive/error_codes.hpp"

#include <cstring>

namespace marovel::archive {

// A short English meaning of a code.
const char* describeArchiveError(std::int32_t code) {
  // Named codes are matched first, so 2 and 103 get this layer's own wording rather than the
  // system's errno text.
  switch (code) {
    case kErrorNone:
      return "success";
    case kErrorFileNotFound:
      return "file not found";
    case kErrorFileNotOpen:
      return "file not open";
    // 256 and 261 are part of the numbering, but no code sets them, so each gets the generic text.
    case 256:
      return "unknown archive error";
    case kErrorNoMemory:
      return "no memory for a new record";
    case kErrorSeekOutsideMember:
      return "seek outside a packed member";
    case kErrorBadLocalHeader:
      return "missing or invalid local file header";
    case kErrorHeaderFieldTooLong:
      return "local file header with a name or extra field too long";
    case 261:
      return "unknown archive error";
    case kErrorInflateRead:
      return "read error while uncompressing";
    case kErrorInflateData:
      return "error in the compressed data";
    case kErrorUnsupportedMethod:
      return "compression method not supported";
    case kErrorNoCentralDirectory:
      return "central directory missing or unreadable";
    case kErrorCentralMismatch:
      return "local file header disagrees with the central directory";
    case kErrorBadDataDescriptor:
      return "data descriptor missing or disagrees with the central directory";
    case kErrorZip64:
      return "zip64 member or archive beyond 4 GB, not supported";
    case kErrorEncrypted:
      return "encrypted member not supported";
    default:
      break;
  }
  // Any other value from 1 to 255 is a passed-through errno from a failed plain-file call, such as
  // 5 or 13, so the C library supplies its text.
  if (code > 0 && code < 256) return std::strerror(code);
  // Negative codes land here, as do the unnamed 265 and 266 and anything above 271.
  return "unknown archive error";
}

}  // namespace marovel::archive
