// native_process.cpp: the native program's process on POSIX.
#include "app/native/native_process.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iterator>

namespace marovel::app {

// pointers_ points into the strings of args_, so args_ must not change afterwards; the final null
// matches the argv convention.
ProgramStart::ProgramStart(int argc, char** argv) : args_(argv, argv + argc) {
  for (std::string& a : args_) pointers_.push_back(a.data());
  pointers_.push_back(nullptr);
}

namespace {

// The only state the handler touches: a volatile sig_atomic_t written in the handler and read by
// requested().
volatile std::sig_atomic_t gInterrupted = 0;

void onInterrupt(int) { gInterrupted = 1; }

// Ctrl-C, a termination request or a hang-up (the terminal closed, an ssh connection dropped).
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// One saved action per kSignals entry, same index; a second guard alive at once would save the
// first guard's handler here instead.
struct sigaction gOld[std::size(kSignals)] = {};

}  // namespace

InterruptGuard::InterruptGuard() {
  gInterrupted = 0;
  struct sigaction action = {};
  action.sa_handler = onInterrupt;
  // sa_flags stays 0, so there is no SA_RESTART: a blocked write or waitpid returns EINTR, which
  // the encoder functions retry.
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &gOld[i]);
}

InterruptGuard::~InterruptGuard() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &gOld[i], nullptr);
}

bool InterruptGuard::requested() { return gInterrupted != 0; }

// VmHWM of /proc/self/status.
double peakResidentMb() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  // kb stays 0 when no VmHWM line is found; for example "VmHWM: 204800 kB" gives 200.0.
  double kb = 0;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %lf kB", &kb) == 1) break;
  std::fclose(status);
  return kb / 1024.0;
}

bool stderrIsTerminal() { return ::isatty(2) != 0; }

}  // namespace marovel::app
