// native_process.cpp (Windows): the native program's process on Windows.
#define PSAPI_VERSION 2  // GetProcessMemoryInfo from kernel32
#include "app/native/native_process.hpp"

#include <windows.h>
#include <io.h>
#include <psapi.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "core/float_control.hpp"

namespace marovel::app {

namespace {

std::string utf8Of(const wchar_t* wide) {
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string text(static_cast<std::size_t>(n - 1), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), n, nullptr, nullptr);
  return text;
}

UINT gConsoleCodePage = 0;

void restoreConsoleCodePage() { ::SetConsoleOutputCP(gConsoleCodePage); }

// A window program starts with no console. Started from one, it writes there (unless its output
// was redirected to a file or a pipe, which it keeps), in UTF-8.
void useParentConsole() {
  const bool outRedirected = ::GetStdHandle(STD_OUTPUT_HANDLE) != nullptr && ::_fileno(stdout) >= 0;
  const bool errRedirected = ::GetStdHandle(STD_ERROR_HANDLE) != nullptr && ::_fileno(stderr) >= 0;
  if (outRedirected && errRedirected) return;
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;  // started from the desktop: no console
  // The streams on the console, and descriptors 1 and 2 with them (the capture's progress line
  // writes to 2).
  if (!outRedirected && std::freopen("CONOUT$", "w", stdout) != nullptr && ::_fileno(stdout) != 1)
    ::_dup2(::_fileno(stdout), 1);
  if (!errRedirected && std::freopen("CONOUT$", "w", stderr) != nullptr && ::_fileno(stderr) != 2)
    ::_dup2(::_fileno(stderr), 2);
  gConsoleCodePage = ::GetConsoleOutputCP();
  if (gConsoleCodePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) std::atexit(restoreConsoleCodePage);
}

}  // namespace

ProgramStart::ProgramStart(int argc, char** argv) {
  core::holdExtendedPrecision();
  useParentConsole();
  int count = 0;
  if (LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) args_.push_back(utf8Of(wide[i]));
    ::LocalFree(wide);
  } else {
    args_.assign(argv, argv + argc);
  }
  for (std::string& a : args_) pointers_.push_back(a.data());
  pointers_.push_back(nullptr);
}

namespace {

volatile LONG gInterrupted = 0;
volatile LONG gGuardAlive = 0;

// Noted for the capture; the console closing waits (up to the time Windows allows) for the capture
// to finish what it has.
BOOL WINAPI onInterrupt(DWORD event) {
  ::InterlockedExchange(&gInterrupted, 1);
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
    for (int i = 0; i < 90 && ::InterlockedCompareExchange(&gGuardAlive, 0, 0) != 0; ++i) ::Sleep(50);
  return TRUE;
}

}  // namespace

InterruptGuard::InterruptGuard() {
  ::InterlockedExchange(&gInterrupted, 0);
  ::InterlockedExchange(&gGuardAlive, 1);
  ::SetConsoleCtrlHandler(onInterrupt, TRUE);  // called before the handlers set earlier
}

InterruptGuard::~InterruptGuard() {
  ::SetConsoleCtrlHandler(onInterrupt, FALSE);
  ::InterlockedExchange(&gGuardAlive, 0);
}

bool InterruptGuard::requested() { return ::InterlockedCompareExchange(&gInterrupted, 0, 0) != 0; }

// The peak working set.
double peakResidentMb() {
  PROCESS_MEMORY_COUNTERS counters{};
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// The handle behind stderr (after the console was attached, not the process's standard handle).
bool stderrIsTerminal() {
  DWORD mode = 0;
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stderr)));
  return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace marovel::app
