// native_process.hpp: what the native program asks of its process, in one form per operating
// system: native_process.cpp (POSIX) and windows/native_process.cpp (Windows).
#pragma once

#include <string>
#include <vector>

namespace marovel::app {

// The process as the program's entry point finds it, made ready before the command line is read.
// POSIX: the arguments as given. Windows: the x87 precision the frame path needs, the console the
// program was started from (it is a window program, with no console of its own) for --help and
// the error lines, and the arguments as UTF-8 from the wide command line.
class ProgramStart {
 public:
  ProgramStart(int argc, char** argv);
  int argc() const { return static_cast<int>(args_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<char*> pointers_;  // args_, then a null pointer
};

// While alive, a request to quit (POSIX: SIGINT, SIGTERM, SIGHUP; Windows: Ctrl+C, Ctrl+Break,
// the console closing) is only noted, for the capture to finish what it captured so far through
// the quit path. The previous handlers come back after.
class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
  // A request came since the guard was made.
  static bool requested();
};

// This process's peak resident memory in MB, or 0 when unknown.
double peakResidentMb();

// Standard error is a terminal (a console), where a progress line can be redrawn.
bool stderrIsTerminal();

}  // namespace marovel::app
