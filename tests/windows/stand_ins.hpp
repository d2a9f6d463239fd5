// stand_ins.hpp: the few POSIX calls the tests' helpers make, for the Windows build of the tests,
// which includes this ahead of every test source (CMakeLists.txt). Only the tests see it; the
// program's own code has its Windows forms in the windows/ folders of src/.
#pragma once

#include <direct.h>
#include <io.h>
#include <process.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <ctime>

// setenv and unsetenv through the C runtime's environment, which getenv and child processes read.
inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && std::getenv(name) != nullptr) return 0;
  return ::_putenv_s(name, value) == 0 ? 0 : -1;
}
inline int unsetenv(const char* name) { return ::_putenv_s(name, "") == 0 ? 0 : -1; }

// mkdtemp: the X's of the pattern made unique (from the process, the time and a count), and the
// folder made.
inline char* mkdtemp(char* pattern) {
  char* end = pattern + std::strlen(pattern);
  char* x = end;
  while (x > pattern && x[-1] == 'X') --x;
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    unsigned long long value = static_cast<unsigned long long>(::_getpid()) * 2654435761ull +
                               static_cast<unsigned long long>(std::time(nullptr)) * 40503ull + ++counter * 104729ull;
    for (char* c = x; c < end; ++c, value /= 36) *c = "0123456789abcdefghijklmnopqrstuvwxyz"[value % 36];
    if (::_mkdir(pattern) == 0) return pattern;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

// Windows has no FIFOs: the stand-in makes nothing and succeeds, so a test that looks up a FIFO's
// name beside an archive member finds the member, as it must when the name is not an ordinary file.
inline int mkfifo(const char*, int) { return 0; }
