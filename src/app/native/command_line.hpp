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
  std::string benchScenes = "ABCDEFG";  // the scenes --bench times, by letter
  bool json = false;
  int startOrder = 0;                      // jump the music and the timeline to this order
  std::optional<std::string> screenshots;  // where F12 saves frames (default: working directory)
  // capture mode
  std::optional<std::string> capture;  // OUT: .mp4/.mkv, a folder of PNG frames, or /dev/null
  std::string fps = "60";
  bool lossless = false;
  int scale = 1;  // every captured frame enlarged N times by repeating pixels
  int fromOrder = -1;
  int toOrder = -1;
  bool loading = false;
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
