// archive_fixtures.cpp: shared helpers of the archive tests.
#include "archive_fixtures.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "archive/archive.hpp"

namespace marovel::archive::testing {

// mkdtemp replaces the trailing XXXXXX of the pattern in place through the string's writable
// buffer, so the created directory's name is read back from pattern; a null result throws, leaving
// path empty.
TempDir::TempDir() {
  std::string pattern = "/tmp/marovel-archive-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

// The error_code overload keeps the destructor from throwing when removal fails, for example when
// a test has made a file unreadable.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// The old directory is captured in the initializer, before the change, so the destructor can
// return to it; the destructor's failures are ignored.
ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& dir)
    : previous(std::filesystem::current_path().string()) {
  std::filesystem::current_path(dir);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous, ignored);
}

void writeFile(const std::string& path, const Bytes& bytes) {
  // Missing parent directories are created, so a path such as dir/"lsub/loose.txt" works in one
  // call; trunc replaces any existing file.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The stream is checked after the write, so a failed open or a short write both throw.
  if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // Binary mode and istreambuf_iterator copy every byte unchanged, including zeros and line ends.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

bool hasPosixShell() {
#ifdef _WIN32
  return false;
#else
  return true;
#endif
}

int runShell(const std::string& command) {
  // std::system returns -1 when no shell could be started, and a command killed by a signal has no
  // exit status; both give -1, otherwise the command's exit code.
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Each embedded quote closes the quoted run, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'.
std::string shellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// The same size and seed always give the same bytes, since mt19937's sequence is fixed by the
// standard; words repeat, so DEFLATE finds matches, but random order and digits keep the output
// from collapsing.
Bytes wordText(std::size_t size, std::uint32_t seed) {
  static const char* const kWords[] = {"glow",   "mesh",   "ring",    "tunnel", "flare", "bump",
                                       "mosaic", "sphere", "lattice", "swarm",  "order", "row",
                                       "\n",     "0x7f",   "camera",  "key"};
  std::mt19937 rng(seed);
  Bytes out;
  out.reserve(size + 16);
  while (out.size() < size) {
    const char* w = kWords[rng() % std::size(kWords)];
    for (const char* p = w; *p; ++p) out.push_back(static_cast<std::uint8_t>(*p));
    // About one word in five is followed by a digit instead of a space; the rng() calls happen in
    // a fixed order, so changing them changes every seed's text.
    out.push_back(rng() % 5 == 0 ? static_cast<std::uint8_t>('0' + rng() % 10) : ' ');
  }
  // The loop overshoots by up to one word and separator, and resize trims to exactly size.
  out.resize(size);
  return out;
}

Bytes noise(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  // Only the top 8 bits of each 32-bit draw are kept.
  for (auto& b : out) b = static_cast<std::uint8_t>(rng() >> 24);
  return out;
}

Bytes rawDeflate(const Bytes& data, int level) {
  // A negative windowBits of -15 asks zlib for a bare DEFLATE stream with no zlib header or
  // Adler-32 trailer.
  z_stream s{};
  if (deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  // deflateBound plus slack is large enough for one deflate call with Z_FINISH to finish, so
  // anything but Z_STREAM_END throws.
  Bytes out(deflateBound(&s, static_cast<uLong>(data.size())) + 16);
  s.next_in = const_cast<Bytef*>(data.data());
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  const int ret = deflate(&s, Z_FINISH);
  deflateEnd(&s);
  if (ret != Z_STREAM_END) throw std::runtime_error("deflate failed");
  out.resize(s.total_out);
  return out;
}

// Bits go in least significant first, and a new zero byte is appended whenever bitCount reaches a
// byte boundary; put(5, 3) from empty gives the byte 0x05 and bitCount 3.
void BitWriter::put(std::uint32_t value, std::uint32_t bits) {
  for (std::uint32_t i = 0; i < bits; ++i) {
    if (bitCount % 8 == 0) bytes.push_back(0);
    if ((value >> i) & 1u) bytes.back() |= static_cast<std::uint8_t>(1u << (bitCount % 8));
    ++bitCount;
  }
}

// bitCount moves to the end of the last byte, so the next put starts a fresh byte; from bitCount 3
// with one byte it becomes 8, and an aligned writer is unchanged.
void BitWriter::alignToByte() { bitCount = static_cast<std::uint32_t>(bytes.size()) * 8; }

RawMember storedMember(const std::string& name, const Bytes& content) {
  RawMember m;
  m.name = name;
  m.method = 0;
  m.data = content;
  m.compressedSize = m.size = static_cast<std::uint32_t>(content.size());
  return m;
}

RawMember deflatedMember(const std::string& name, const Bytes& content) {
  RawMember m;
  m.name = name;
  m.method = 8;
  m.data = rawDeflate(content, 6);
  m.compressedSize = static_cast<std::uint32_t>(m.data.size());
  m.size = static_cast<std::uint32_t>(content.size());
  return m;
}

namespace {
// Values are written little-endian, low byte first; bits above 16 are dropped by the casts.
void put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
}  // namespace

// Fields follow the local header layout: signature, version 20, flags, method, time, date, CRC,
// both sizes, name and extra lengths, then name, extra and data; the CRC is computed over m.data,
// the bytes after the header.
void appendMember(Bytes& archive, const RawMember& m) {
  put32(archive, 0x04034B50);
  put16(archive, 20);
  put16(archive, m.flags);
  put16(archive, m.method);
  put16(archive, m.time);
  put16(archive, m.date);
  put32(archive, static_cast<std::uint32_t>(crc32(0, m.data.data(), static_cast<uInt>(m.data.size()))));
  put32(archive, m.compressedSize);
  put32(archive, m.size);
  put16(archive, static_cast<std::uint32_t>(m.name.size()));
  put16(archive, static_cast<std::uint32_t>(m.extra.size()));
  archive.insert(archive.end(), m.name.begin(), m.name.end());
  archive.insert(archive.end(), m.extra.begin(), m.extra.end());
  archive.insert(archive.end(), m.data.begin(), m.data.end());
}

// The record captures the member's offset before anything is appended and keeps the true CRC and
// sizes, so the central directory holds them even when the local header does not.
ZipBuilder& ZipBuilder::add(const RawMember& member, SizesAt sizes) {
  Record r;
  r.name = member.name;
  r.method = member.method;
  r.crc = static_cast<std::uint32_t>(crc32(0, member.data.data(), static_cast<uInt>(member.data.size())));
  r.compressedSize = member.compressedSize;
  r.size = member.size;
  r.localOffset = static_cast<std::uint32_t>(bytes.size());
  if (sizes == SizesAt::Header) {
    r.flags = member.flags;
    appendMember(bytes, member);
    records.push_back(r);
    return *this;
  }
  // In the descriptor forms a copy is written with flag bit 3 and zero sizes; the CRC field, 14
  // bytes into the local header, is then zeroed in place.
  RawMember streamed = member;
  streamed.flags = static_cast<std::uint16_t>(member.flags | 0x0008);
  streamed.compressedSize = streamed.size = 0;
  r.flags = streamed.flags;
  appendMember(bytes, streamed);
  for (int i = 0; i < 4; ++i) bytes[r.localOffset + 14 + i] = 0;  // no CRC in the header either
  // The descriptor is 16 bytes with signature, 12 without, and 24 in the wide form, where each
  // size gets a zero high word.
  if (sizes != SizesAt::DescriptorWithoutSignature) put32(bytes, 0x08074B50);
  put32(bytes, r.crc);
  put32(bytes, r.compressedSize);
  if (sizes == SizesAt::WideDescriptor) put32(bytes, 0);
  put32(bytes, r.size);
  if (sizes == SizesAt::WideDescriptor) put32(bytes, 0);
  records.push_back(r);
  return *this;
}

// Working on a copy keeps finish() const and repeatable after further add calls; each central
// header is 46 bytes plus the name, so one member named other.txt gives directoryBytes 55.
Bytes ZipBuilder::finish() const {
  Bytes out = bytes;
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  for (const Record& r : records) {
    put32(out, 0x02014B50);
    put16(out, 20);  // made by
    put16(out, 20);  // needed
    put16(out, r.flags);
    put16(out, r.method);
    put32(out, 0);  // time and date
    put32(out, r.crc);
    put32(out, r.compressedSize);
    put32(out, r.size);
    put16(out, static_cast<std::uint32_t>(r.name.size()));
    put16(out, 0);  // extra
    put16(out, 0);  // comment
    put16(out, 0);  // disk
    put16(out, 0);  // internal attributes
    put32(out, 0);  // external attributes
    put32(out, r.localOffset);
    out.insert(out.end(), r.name.begin(), r.name.end());
  }
  const auto directoryBytes = static_cast<std::uint32_t>(out.size()) - directoryOffset;
  put32(out, 0x06054B50);
  // One zero word covers both 16-bit disk numbers of the end record; the two counts are entries on
  // this disk and in total.
  put32(out, 0);  // disks
  put16(out, static_cast<std::uint32_t>(records.size()));
  put16(out, static_cast<std::uint32_t>(records.size()));
  put32(out, directoryBytes);
  put32(out, directoryOffset);
  put16(out, 0);  // comment
  return out;
}

Bytes ZipBuilder::finishZip64() const {
  Bytes out = bytes;
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  for (const Record& r : records) {
    // The extra field holds size, compressed size and offset in the order their 32-bit fields are
    // marked with all ones below.
    const Bytes extra = zip64Fields({r.size, r.compressedSize, r.localOffset});
    put32(out, 0x02014B50);
    put16(out, 45);  // made by
    put16(out, 45);  // needed: zip64
    put16(out, r.flags);
    put16(out, r.method);
    put32(out, 0);  // time and date
    put32(out, r.crc);
    put32(out, 0xFFFFFFFFu);
    put32(out, 0xFFFFFFFFu);
    put16(out, static_cast<std::uint32_t>(r.name.size()));
    put16(out, static_cast<std::uint32_t>(extra.size()));
    put16(out, 0);  // comment
    put16(out, 0);  // disk
    put16(out, 0);  // internal attributes
    put32(out, 0);  // external attributes
    put32(out, 0xFFFFFFFFu);
    out.insert(out.end(), r.name.begin(), r.name.end());
    out.insert(out.end(), extra.begin(), extra.end());
  }
  const auto directoryBytes = static_cast<std::uint32_t>(out.size()) - directoryOffset;
  const auto zip64EndAt = static_cast<std::uint32_t>(out.size());
  const auto count = static_cast<std::uint32_t>(records.size());
  put32(out, 0x06064B50);
  // 44 counts the two version words, two disk words and four 64-bit values that follow.
  put32(out, 44);  // the record's size after this field, low and high words
  put32(out, 0);
  put16(out, 45);
  put16(out, 45);
  put32(out, 0);  // this disk
  put32(out, 0);  // the directory's disk
  for (std::uint32_t v : {count, 0u, count, 0u, directoryBytes, 0u, directoryOffset, 0u}) put32(out, v);
  // The locator gives the zip64 end record's disk, its 64-bit offset, and a total of one disk.
  put32(out, 0x07064B50);
  put32(out, 0);  // the zip64 end record's disk
  put32(out, zip64EndAt);
  put32(out, 0);
  put32(out, 1);  // disks
  put32(out, 0x06054B50);
  put32(out, 0);  // disks
  put16(out, 0xFFFF);
  put16(out, 0xFFFF);
  put32(out, 0xFFFFFFFFu);
  put32(out, 0xFFFFFFFFu);
  put16(out, 0);  // comment
  return out;
}

Bytes zip64Fields(const std::vector<std::uint64_t>& fields, int declared, const Bytes& before) {
  Bytes out = before;
  // Block ID 0x0001 marks a zip64 extra block; its length defaults to 8 bytes per field, so two
  // fields give 16 and 20 bytes in all, while declared lets a test write an inconsistent length.
  put16(out, 0x0001);
  put16(out,
        declared >= 0 ? static_cast<std::uint32_t>(declared) : static_cast<std::uint32_t>(8 * fields.size()));
  for (std::uint64_t v : fields) {
    put32(out, static_cast<std::uint32_t>(v));
    put32(out, static_cast<std::uint32_t>(v >> 32));
  }
  return out;
}

void appendCentralDirectoryStart(Bytes& archive) {
  put32(archive, 0x02014B50);
  // The signature plus 42 zero bytes make the 46-byte fixed size of a central header.
  for (int i = 0; i < 42; ++i) archive.push_back(0);
}

// The handle opens with record size 1, so offset and count are in bytes; an open failure returns
// its code with out untouched.
std::int32_t readRange(ArchiveSystem& system, const std::string& name, std::uint32_t offset,
                       std::uint32_t count, Bytes& out) {
  ArchiveFile file;
  assignFile(file, name);
  openFile(system, file, 1);
  if (const std::int32_t code = takeArchiveError(system)) return code;
  seekFile(system, file, offset);
  out.assign(count, 0);
  std::uint32_t delivered = 0;
  readBlock(system, file, out.data(), count, &delivered);
  // The code after the read decides: out is cut to what was delivered, or emptied on failure, and
  // the close happens after the code is taken.
  const std::int32_t code = takeArchiveError(system);
  out.resize(code == 0 ? delivered : 0);
  closeFile(system, file);
  return code;
}

}  // namespace marovel::archive::testing
