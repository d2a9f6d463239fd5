// plain_file.cpp: open, positioned read and close on POSIX descriptors.
#include "archive/plain_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace marovel::archive {

// An ordinary, visible file.
bool isOrdinaryVisibleFile(const std::string& path) {
  if (path.empty()) return false;
  const std::size_t slash = path.find_last_of('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (base >= path.size() || path[base] == '.') return false;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  return S_ISREG(info.st_mode);
}

// Read-only open; directories are refused as the open of a directory would be elsewhere.
int openPlainReadOnly(const std::string& path, std::int32_t& error) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  // Descriptor 0 would read as "never assigned" in a file handle: move it up.
  if (fd == 0) {
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
    ::close(fd);
    if (moved < 0) {
      error = errno;
      return -1;
    }
    fd = moved;
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    error = EISDIR;
    return -1;
  }
  error = 0;
  return fd;
}

namespace {

// The one read loop: up to 1 GiB per call, a call interrupted by a signal is made again, and a
// short read goes on until n bytes or the end of the file. Reads from `offset` on (pread) when
// `positioned`, otherwise from the descriptor's own position (read).
std::int64_t readUntilDone(int fd, bool positioned, std::uint64_t offset, void* buffer, std::uint64_t n,
                           std::int32_t& error) {
  error = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  std::uint64_t done = 0;
  while (done < n) {
    const std::uint64_t want = n - done > (1u << 30) ? (1u << 30) : n - done;
    const ssize_t got = positioned ? ::pread(fd, out + done, want, static_cast<off_t>(offset + done))
                                   : ::read(fd, out + done, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::uint64_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

}  // namespace

// Positioned read that keeps going until n bytes or the end of the file.
std::int64_t readPlainAt(int fd, std::uint64_t offset, void* buffer, std::uint64_t n, std::int32_t& error) {
  return readUntilDone(fd, true, offset, buffer, n, error);
}

// Sequential read from the descriptor's position until n bytes or the end of the file.
std::int64_t readPlainSequential(int fd, void* buffer, std::uint64_t n, std::int32_t& error) {
  return readUntilDone(fd, false, 0, buffer, n, error);
}

// Close; 0 or the errno.
std::int32_t closePlain(int fd) {
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

}  // namespace marovel::archive
