// command_line.hpp: the options of `marovel`, parsed with CLI11.
// Besides the options, the words on the command line keep their old meaning: exactly one word
// equal to "/32", "/24" or "/16" forces that display depth; any other words, or more than one,
// leave the desktop's depth.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace marovel::app {

struct CommandLine {
  std::vector<std::string> words;  // the words that are not options
  int depth = 0;                   // from the words: 32, 24, 16 or 0
  bool fullscreen = false;
  int windowScale = 0;  // 0: 2 where the desktop has room, else 1
  bool noVsync = false;
  bool noSound = false;
  int audioOffsetMs = 0;
  std::optional<std::string> dataDir;
  bool syncReport = false;
  bool bench = false;
  int benchFrames = 300;
  bool json = false;
};

// What parsing decided: run with `line`, or end at once with exitCode (after --help, --version or
// a bad option, whose text has been printed).
struct ParseResult {
  CommandLine line;
  bool exitNow = false;
  int exitCode = 0;
};

// Parses argv (argv[0] is the program name).
ParseResult parseCommandLine(int argc, const char* const* argv);

}  // namespace marovel::app
