// plain_file.hpp: the POSIX calls behind the archive layer's plain files.
// Plain files are opened read-only; errors come back as the errno of the failed call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace marovel::archive {

// Backslashes become '/', so names written with either separator find the same loose file.
inline std::string plainPathOf(std::string_view name) {
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// True when `path` names an ordinary file (not a directory, socket, device or fifo) whose own
// name does not begin with '.'.
bool isOrdinaryVisibleFile(const std::string& path);

// Opens `path` read-only. Returns the descriptor, or -1 with `error` set to the errno of the failed
// call (a directory gives EISDIR).
int openPlainReadOnly(const std::string& path, std::int32_t& error);

// Reads up to n bytes at `offset` (retrying short reads until the end of the file). Returns the
// bytes read, or -1 with `error` set to the errno.
std::int64_t readPlainAt(int fd, std::uint64_t offset, void* buffer, std::uint64_t n, std::int32_t& error);

// Reads up to n bytes from the descriptor's own position on, as readPlainAt does.
std::int64_t readPlainSequential(int fd, void* buffer, std::uint64_t n, std::int32_t& error);

// Closes a descriptor; 0 or the errno.
std::int32_t closePlain(int fd);

}  // namespace marovel::archive
