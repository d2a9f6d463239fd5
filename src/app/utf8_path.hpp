// utf8_path.hpp: paths to and from the UTF-8 strings the program keeps them in. A std::string
// given to std::filesystem::path is read in the system's narrow encoding, which on Windows is a
// code page and not UTF-8; these read and write UTF-8 on every system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace marovel::app {

inline std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace marovel::app
