// inflate_slice.hpp: serves one byte range of a deflated member.
// Every call is a self-contained decoding run: raw inflate from the member's first byte, input fed
// in chunks of at most 4096 bytes, output collected in a 32 KB window whose flushes discard what
// lies before the range and copy the range out; decoding stops at the flush that completes it.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/archive_system.hpp"

namespace marovel::archive {

// Decodes [cursor.position, cursor.position + count) into destination. Returns 0, 257 (no memory),
// 262 (compressed input used up), 263 (malformed data) or 264 (method is not 8). `written`
// receives the bytes copied, which is below count when the stream ends first.
std::int32_t inflateSlice(ArchiveSystem& system, const MemberCursor& cursor, void* destination,
                          std::uint32_t count, std::uint32_t& written);

// The same run for the range [cursor.position, cursor.position + count), appending to `out` as
// the windows flush instead of writing into a buffer of the full size, so a header that claims a
// huge size costs only the memory of what really decodes.
std::int32_t inflateSliceInto(ArchiveSystem& system, const MemberCursor& cursor, std::uint32_t count,
                              std::vector<std::uint8_t>& out);

}  // namespace marovel::archive
