// yip.hpp: the yip command line (list, cat, check) over the archive layer.
// Everything the commands print goes to the streams passed in, so tests can run them in-process.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "archive/archive.hpp"

namespace marovel::yip {

// Exit codes: 0 success, 1 an archive operation failed or check found a difference, 2 bad usage.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Runs yip with its arguments (without the program name).
int runYip(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// `yip list ARCHIVE`: one line per entry, then the walk's final code when it is not 0.
int listArchive(const std::string& archivePath, std::ostream& out, std::ostream& err);

// `yip cat ARCHIVE MEMBER`: writes [offset, offset + length) of the member to out. With `loose`,
// an ordinary file of the member's name in the working directory is read instead, as in the
// presentation.
int catMember(const std::string& archivePath, const std::string& member, std::uint32_t offset,
              std::uint64_t length, bool loose, std::ostream& out, std::ostream& err);

// `yip check ARCHIVE`: reads every member whole and in pieces of 1, 7 and 4096 bytes.
// With `full` false, pieces of a member whose piecewise reading would be very costly are taken
// at sample positions (every 32 KB window boundary and the ends) instead of all the way through.
int checkArchive(const std::string& archivePath, bool full, std::ostream& out, std::ostream& err);

// "263: error in the compressed data"
std::string codeText(std::int32_t code);

}  // namespace marovel::yip
