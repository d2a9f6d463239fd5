// inflate_slice.cpp: one decoding run per read of a deflated member.
// zlib's raw inflate does the bit-level work; this unit feeds it 4096-byte chunks of the member
// (reading on past the member's end by at most one chunk, as the feed rule allows), collects its
// output in a 32 KB window and flushes the window into the requested range.
#include "archive/inflate_slice.hpp"

#include <cstring>
#include <memory>
#include <new>

#include <zlib.h>

#include "archive/error_codes.hpp"
#include "archive/plain_file.hpp"

namespace marovel::archive {
namespace {

constexpr int kRawWindowBits = -15;  // raw DEFLATE, 32 KB history, no zlib or gzip wrapper

// Copies flushed bytes into the caller's buffer.
struct BufferSink {
  std::uint8_t* destination;
  void put(std::uint64_t at, const std::uint8_t* bytes, std::uint32_t n) {
    std::memcpy(destination + at, bytes, n);
  }
};

// Appends flushed bytes to a vector (which grows only with what really decodes).
struct VectorSink {
  std::vector<std::uint8_t>* out;
  void put(std::uint64_t, const std::uint8_t* bytes, std::uint32_t n) {
    out->insert(out->end(), bytes, bytes + n);
  }
};

// The range bookkeeping of one run.
struct RangeState {
  std::uint64_t outputPosition = 0;  // output position of window byte 0 in this cycle
  std::uint64_t start = 0;
  std::uint64_t count = 0;
  std::uint64_t written = 0;
};

// Flushes n window bytes; true when the range is complete and decoding must stop.
// NOTE: a range that ends exactly at the end of a flushed window is not yet "complete"; decoding
// goes on to the next flush, which then copies nothing and completes it.
template <typename Sink>
bool flushWindow(RangeState& r, Sink& sink, const std::uint8_t* window, std::uint32_t n) {
  if (r.outputPosition + n <= r.start) {
    r.outputPosition += n;
    return false;
  }
  const std::uint64_t k = r.start > r.outputPosition ? r.start - r.outputPosition : 0;
  r.outputPosition += k;
  const std::uint32_t rest = n - static_cast<std::uint32_t>(k);
  if (r.start + r.count >= r.outputPosition + rest) {
    sink.put(r.written, window + k, rest);
    r.written += rest;
    r.outputPosition += rest;
    return false;
  }
  const auto wanted = static_cast<std::uint32_t>(r.start + r.count - r.outputPosition);
  sink.put(r.written, window + k, wanted);
  r.written += wanted;
  r.outputPosition += wanted;
  return true;
}

// Releases zlib's state however the run ends.
struct InflateGuard {
  z_stream* stream;
  ~InflateGuard() { inflateEnd(stream); }
};

template <typename Sink>
std::int32_t runInflate(ArchiveSystem& system, const MemberCursor& cursor, std::uint32_t count, Sink& sink,
                        std::uint32_t& written) {
  written = 0;
  if (cursor.method != kMethodDeflated) return kErrorUnsupportedMethod;
  std::unique_ptr<std::uint8_t[]> window(new (std::nothrow) std::uint8_t[kInflateWindowSize]);
  if (!window) return kErrorNoMemory;

  z_stream stream{};
  const int init = inflateInit2(&stream, kRawWindowBits);
  if (init != Z_OK) return init == Z_MEM_ERROR ? kErrorNoMemory : kErrorInflateData;
  InflateGuard guard{&stream};

  RangeState range;
  range.start = cursor.position;
  range.count = count;
  const int file = cursor.archive->file;
  std::uint8_t* input = system.inflateInput.data();
  std::uint64_t consumed = 0;
  bool inputExhausted = false;

  stream.next_out = window.get();
  stream.avail_out = kInflateWindowSize;
  std::int32_t result = kErrorNone;
  for (;;) {
    const int ret = inflate(&stream, Z_NO_FLUSH);
    if (stream.avail_out == 0) {
      // The window is full: flush it before anything zlib may have noticed beyond it.
      if (flushWindow(range, sink, window.get(), kInflateWindowSize)) break;
      stream.next_out = window.get();
      stream.avail_out = kInflateWindowSize;
      if (ret == Z_STREAM_END) break;
      if (ret == Z_OK || ret == Z_BUF_ERROR) continue;
    }
    if (ret == Z_STREAM_END) {
      flushWindow(range, sink, window.get(), kInflateWindowSize - stream.avail_out);
      break;
    }
    if (ret == Z_MEM_ERROR) {
      result = kErrorNoMemory;
      break;
    }
    if (ret != Z_OK && ret != Z_BUF_ERROR) {  // Z_DATA_ERROR, Z_NEED_DICT, Z_STREAM_ERROR
      result = kErrorInflateData;
      break;
    }
    if (stream.avail_in != 0) continue;
    // The decoder needs bits: feed the next chunk, unless the member is used up.
    if (!inputExhausted) {
      if (consumed > static_cast<std::uint64_t>(cursor.compressedSize) + 2) {
        inputExhausted = true;
      } else {
        std::int32_t error = 0;
        const std::int64_t got =
            readPlainAt(file, cursor.dataOffset + consumed, input, kInflateInputChunk, error);
        if (got <= 0) {
          inputExhausted = true;
        } else {
          consumed += static_cast<std::uint64_t>(got);
          stream.next_in = input;
          stream.avail_in = static_cast<uInt>(got);
        }
      }
    }
    if (inputExhausted) {
      result = kErrorInflateRead;
      break;
    }
  }
  written = static_cast<std::uint32_t>(range.written);
  return result;
}

}  // namespace

// Decodes a range of a deflated member into the caller's buffer.
std::int32_t inflateSlice(ArchiveSystem& system, const MemberCursor& cursor, void* destination,
                          std::uint32_t count, std::uint32_t& written) {
  BufferSink sink{static_cast<std::uint8_t*>(destination)};
  return runInflate(system, cursor, count, sink, written);
}

// Decodes a range of a deflated member, appending to a growing vector.
std::int32_t inflateSliceInto(ArchiveSystem& system, const MemberCursor& cursor, std::uint32_t count,
                              std::vector<std::uint8_t>& out) {
  VectorSink sink{&out};
  std::uint32_t written = 0;
  try {
    return runInflate(system, cursor, count, sink, written);
  } catch (const std::bad_alloc&) {
    return kErrorNoMemory;
  }
}

}  // namespace marovel::archive
