// program_data.cpp: the installed data beside the program on POSIX: bin/../share/marovel, wherever
// the prefix.
#include "app/program_data.hpp"

#include <system_error>

namespace marovel::app {

std::optional<std::filesystem::path> dataBesideProgram() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return (exe.parent_path().parent_path() / "share" / "marovel").lexically_normal();
}

}  // namespace marovel::app
