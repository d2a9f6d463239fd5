// program_data.hpp: where an installed program keeps its data, found from the program's own file.
// One form per system: program_data.cpp (POSIX: bin/../share/marovel beside /proc/self/exe) and
// windows/program_data.cpp (the folder of the .exe, as the zip lays it out).
#pragma once

#include <filesystem>
#include <optional>

namespace marovel::app {

// The installed data's folder for the running program, or nothing when the program's own file
// cannot be told.
std::optional<std::filesystem::path> dataBesideProgram();

}  // namespace marovel::app
