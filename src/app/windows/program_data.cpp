// program_data.cpp (Windows): the installed data is the folder of the .exe (the zip holds
// marovel.exe and marovel.yip side by side), wherever it was unpacked.
#include "app/program_data.hpp"

#include <windows.h>

#include <string>

namespace marovel::app {

std::optional<std::filesystem::path> dataBesideProgram() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return std::nullopt;
    if (n < name.size()) {
      name.resize(n);
      break;
    }
    name.resize(name.size() * 2);  // a long path: try again with room for it
  }
  return std::filesystem::path(name).parent_path();
}

}  // namespace marovel::app
