// archive_system.hpp: the records of the archive layer and the one state struct that holds them.
// ArchiveSystem keeps the mounted archives (mount order), the current code `archiveError`, the
// pending plain-file I/O result, the header scratch and the decoder's input buffer. The running
// program owns one; tests and tools make a fresh one each.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace marovel::archive {

// Compression methods the reader understands.
inline constexpr std::int32_t kMethodStored = 0;
inline constexpr std::int32_t kMethodDeflated = 8;

// Longest name an entry or a handle holds (plus the terminating zero in a 256-byte block).
inline constexpr std::size_t kMaxNameLength = 255;

// One member of a mounted archive, as its local header described it. Never changes after mounting.
struct ArchiveEntry {
  std::string name;  // as stored (cut at a zero byte), with the archive prefix when asked for
  std::int32_t method = 0;
  std::uint32_t dataOffset = 0;  // archive-file offset of the first data byte
  std::uint32_t compressedSize = 0;
  std::uint32_t size = 0;
  std::uint32_t dosDateTime = 0;  // DOS date in the high 16 bits, time in the low 16 bits
  // 0 when the member can be read; else the code every read of it gives (encrypted).
  std::int32_t refusedWith = 0;
};

// One mounted archive. Owns its open file descriptor; it stays open while mounted.
struct Archive {
  std::string name;  // base name plus extension, e.g. "marovel.yip"
  int file = -1;     // read-only descriptor of the archive file
  std::int32_t prefixOption = 0;
  std::int32_t memberCount = 0;       // local headers walked
  std::vector<ArchiveEntry> entries;  // header order

  Archive() = default;
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  ~Archive();
};

// Per-handle state of an open archived member.
struct MemberCursor {
  const Archive* archive = nullptr;
  std::int32_t method = 0;
  std::uint32_t dataOffset = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t size = 0;
  std::uint32_t position = 0;  // next byte to read, never above size
  std::uint32_t dosDateTime = 0;
  std::int32_t refusedWith = 0;  // copied from the entry
};

// Sizes of the decoding run: input chunks and the output window.
inline constexpr std::uint32_t kInflateInputChunk = 4096;
inline constexpr std::uint32_t kInflateWindowSize = 32768;

// Local header: 26 bytes behind the signature, then a name and an extra field of at most 255 each.
inline constexpr std::size_t kLocalHeaderFixedBytes = 26;
inline constexpr std::size_t kHeaderScratchBytes = kLocalHeaderFixedBytes + 255 + 255;

// The whole state of the archive layer.
struct ArchiveSystem {
  std::vector<std::unique_ptr<Archive>> mounted;  // mount order; the first match wins
  std::int32_t archiveError = 0;                  // outcome of the last operation (see error_codes.hpp)
  std::int32_t pendingIoResult = 0;               // plain-file result not yet taken (fileSize/filePosition)
  // Why the last archive that could not be opened failed (an errno); members not found anywhere
  // report it instead of 2, since they may be in that archive.
  std::int32_t unopenedArchiveError = 0;
  // The presentation's rule: an ordinary file of a member's name wins over the member. A reader
  // of the archive itself (yip cat) turns it off.
  bool looseFilesFirst = true;
  std::array<std::uint8_t, kHeaderScratchBytes> headerScratch{};
  std::array<std::uint8_t, kInflateInputChunk> inflateInput{};
};

}  // namespace marovel::archive
