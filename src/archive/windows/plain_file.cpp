// plain_file.cpp (Windows): open, positioned read and close on C runtime descriptors over Win32
// handles. Names are UTF-8 and opened as UTF-16, so any file name works; files are always binary.
#include "archive/plain_file.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

namespace marovel::archive {

namespace {

// UTF-8 to UTF-16; empty when the name is not UTF-8.
std::wstring widePath(const std::string& path) {
  if (path.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                                      nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), wide.data(), n);
  return wide;
}

// The errno that best says why a Win32 call failed.
std::int32_t errnoOf(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

}  // namespace

// An ordinary, visible file: not a directory or a device.
bool isOrdinaryVisibleFile(const std::string& path) {
  if (path.empty()) return false;
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (base >= path.size() || path[base] == '.') return false;
  const std::wstring wide = widePath(path);
  if (wide.empty()) return false;
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &info)) return false;
  return (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Read-only, binary, not inherited by child processes; a directory gives EISDIR.
int openPlainReadOnly(const std::string& path, std::int32_t& error) {
  const std::wstring wide = widePath(path);
  if (wide.empty()) {
    error = ENOENT;
    return -1;
  }
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = EISDIR;
    return -1;
  }
  int fd = ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  // Descriptor 0 would read as "never assigned" in a file handle: move it up.
  if (fd == 0) {
    const int moved = ::_dup(fd);
    ::_close(fd);
    if (moved < 0) {
      error = errno;
      return -1;
    }
    fd = moved;
  }
  error = 0;
  return fd;
}

// Positioned reads through the descriptor's Win32 handle (ReadFile at an offset), up to 1 GiB per
// call, until n bytes or the end of the file. ReadFile at an offset also moves the handle's own
// position, which pread leaves alone: it is put back afterwards.
std::int64_t readPlainAt(int fd, std::uint64_t offset, void* buffer, std::uint64_t n, std::int32_t& error) {
  error = 0;
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) {
    error = EBADF;
    return -1;
  }
  const __int64 saved = ::_lseeki64(fd, 0, SEEK_CUR);
  auto* out = static_cast<unsigned char*>(buffer);
  std::uint64_t done = 0;
  while (done < n) {
    const DWORD want = n - done > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n - done);
    OVERLAPPED at{};
    const std::uint64_t position = offset + done;
    at.Offset = static_cast<DWORD>(position & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD got = 0;
    if (!::ReadFile(handle, out + done, want, &got, &at)) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_HANDLE_EOF) break;
      error = errnoOf(code);
      if (saved >= 0) ::_lseeki64(fd, saved, SEEK_SET);
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  if (saved >= 0) ::_lseeki64(fd, saved, SEEK_SET);
  return static_cast<std::int64_t>(done);
}

// Sequential reads from the descriptor's position until n bytes or the end of the file.
std::int64_t readPlainSequential(int fd, void* buffer, std::uint64_t n, std::int32_t& error) {
  error = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  std::uint64_t done = 0;
  while (done < n) {
    const unsigned want = n - done > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n - done);
    const int got = ::_read(fd, out + done, want);
    if (got < 0) {
      error = errno;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::uint64_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

// Close; 0 or the errno.
std::int32_t closePlain(int fd) { return ::_close(fd) != 0 ? errno : 0; }

}  // namespace marovel::archive
