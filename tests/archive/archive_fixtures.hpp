// archive_fixtures.hpp: helpers the archive tests share: scratch directories, files, shell
// commands, deterministic contents, raw deflate streams and a writer for hand-made ZIP headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_system.hpp"

namespace marovel::archive::testing {

using Bytes = std::vector<std::uint8_t>;

// A fresh directory under /tmp, removed with everything in it at the end of the scope.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Changes the working directory for the scope (plain-file lookups resolve against it).
struct ScopedWorkingDirectory {
  std::string previous;
  explicit ScopedWorkingDirectory(const std::string& dir);
  ~ScopedWorkingDirectory();
};

void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);
Bytes bytesOf(const std::string& text);

// Whether runShell reaches a POSIX shell with the peer tools (zip, unzip, python3) on its path.
// Windows's shell is cmd.exe: the tests that drive the peers skip there, saying why.
bool hasPosixShell();
inline constexpr const char* kNoPosixShell =
    "needs a POSIX shell with zip, unzip and python3; this system's shell is cmd.exe";
// Runs a shell command; returns its exit status (0 on success).
int runShell(const std::string& command);
// Single-quotes a string for the shell.
std::string shellQuote(const std::string& text);

// Text that compresses well but not trivially (words drawn from a small list).
Bytes wordText(std::size_t size, std::uint32_t seed);
// Bytes that do not compress.
Bytes noise(std::size_t size, std::uint32_t seed);

// A raw DEFLATE stream (no wrapper) of data at the given zlib level.
Bytes rawDeflate(const Bytes& data, int level);

// Little-endian bit writer for hand-made DEFLATE streams (bits go in LSB first).
struct BitWriter {
  Bytes bytes;
  std::uint32_t bitCount = 0;
  void put(std::uint32_t value, std::uint32_t bits);
  void alignToByte();
};

// One local header and its data, written exactly as given (sizes are not checked).
struct RawMember {
  std::string name;
  std::uint16_t method = 0;
  Bytes data;  // what follows the header
  std::uint32_t compressedSize = 0;
  std::uint32_t size = 0;
  std::uint16_t flags = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  Bytes extra;
};

// Stored member with consistent sizes.
RawMember storedMember(const std::string& name, const Bytes& content);
// Deflated member (zlib level 6) with consistent sizes.
RawMember deflatedMember(const std::string& name, const Bytes& content);

// Appends the local header and data of a member.
void appendMember(Bytes& archive, const RawMember& member);
// Appends a central directory header signature and a few bytes (the walk stops there).
void appendCentralDirectoryStart(Bytes& archive);

// Where a member's CRC and sizes go.
enum class SizesAt {
  Header,                      // the local header (flag bit 3 clear)
  Descriptor,                  // a descriptor with its signature after the data (bit 3 set)
  DescriptorWithoutSignature,  // the descriptor's bare CRC and sizes (bit 3 set)
  WideDescriptor,              // signature and 64-bit sizes, as zip64 writers do (bit 3 set)
};

// A whole archive as streaming writers make it: local headers, data, descriptors, then the
// central directory and its end record. The central records can be edited before finish().
struct ZipBuilder {
  struct Record {
    std::string name;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;
    std::uint32_t localOffset = 0;
  };
  Bytes bytes;
  std::vector<Record> records;
  // Appends a member; with a descriptor, the header's CRC and sizes are zero and bit 3 is set.
  ZipBuilder& add(const RawMember& member, SizesAt sizes = SizesAt::Header);
  // The archive with the central directory of `records` and the end record.
  Bytes finish() const;
  // The same in zip64 form, as Info-ZIP's -fz writes it: every record's sizes and offset marked
  // with all ones and held in its zip64 extra field, then the zip64 end record, its locator and
  // an end record whose counts, size and offset are marked too.
  Bytes finishZip64() const;
};

// Reads [offset, offset + count) of `name` through a handle (seek, one read): the code, and in
// `out` what arrived (nothing on failure).
std::int32_t readRange(ArchiveSystem& system, const std::string& name, std::uint32_t offset,
                       std::uint32_t count, Bytes& out);

// An extra field holding a zip64 block of the given 64-bit fields, after any `before` bytes;
// `declared` overrides the block's length word when not negative.
Bytes zip64Fields(const std::vector<std::uint64_t>& fields, int declared = -1, const Bytes& before = {});

}  // namespace marovel::archive::testing
