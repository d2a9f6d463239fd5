// encoder_process.cpp (Windows): ffmpeg as a child process on Windows (CreateProcessW with an
// anonymous pipe for its standard input); paths and arguments go to Windows as UTF-16.
#include "app/native/encoder_process.hpp"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace marovel::app {

namespace {

std::wstring wide(const std::string& text) {
  // An empty input returns early; a zero length would make MultiByteToWideChar fail. The first
  // call measures and the second converts.
  if (text.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// One argument quoted so that the C runtime's parsing (CommandLineToArgvW's rules) gives it back
// unchanged: backslashes double only before a quote, and quotes are escaped.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  // An argument without blanks or quotes goes in bare; an empty one is quoted as "" so it is not
  // lost.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes pass unchanged unless a quote follows: a\"b becomes "a\\\"b", 2n+1 backslashes
    // for n before a quote.
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// Turns a system error code into its message in UTF-8, with trailing line breaks and periods
// trimmed; "error N" stays when the system has no text.
std::string describe(DWORD code) {
  wchar_t* text = nullptr;
  ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = "error " + std::to_string(code);
  if (text != nullptr) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // n counts the terminating null, hence n - 1 characters and the n > 1 test.
    if (n > 1) {
      out.assign(static_cast<std::size_t>(n - 1), '\0');
      ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
      while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.')) out.pop_back();
    }
    ::LocalFree(text);
  }
  return out;
}

}  // namespace

bool startEncoder(std::vector<std::string> args, bool pipeInput, EncoderProcess& encoder, std::string& error) {
  std::wstring line;
  for (const std::string& a : args) appendQuoted(line, wide(a));

  // Inheritable handles pass to ffmpeg because CreateProcessW below is called with bInheritHandles
  // TRUE.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE childInput = INVALID_HANDLE_VALUE;
  HANDLE ourEnd = INVALID_HANDLE_VALUE;
  if (pipeInput) {
    // 1 << 20 asks for a 1 MiB pipe buffer.
    if (!::CreatePipe(&childInput, &ourEnd, &inherited, 1 << 20)) {
      error = "cannot create a pipe for ffmpeg: " + describe(::GetLastError());
      return false;
    }
    ::SetHandleInformation(ourEnd, HANDLE_FLAG_INHERIT, 0);  // only the reading end goes to ffmpeg
  } else {
    // On failure CreateFileW gives INVALID_HANDLE_VALUE, which the close below skips.
    childInput = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                               0, nullptr);
  }
  // ffmpeg's messages go where ours go.
  HANDLE errors = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stderr)));
  // Stays INVALID_HANDLE_VALUE when standard error has no handle, as for a window program started
  // without a console.
  HANDLE childErrors = INVALID_HANDLE_VALUE;
  if (errors != INVALID_HANDLE_VALUE && errors != nullptr)
    ::DuplicateHandle(::GetCurrentProcess(), errors, ::GetCurrentProcess(), &childErrors, 0, TRUE,
                      DUPLICATE_SAME_ACCESS);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput;
  startup.hStdOutput = childErrors;
  startup.hStdError = childErrors;
  PROCESS_INFORMATION process{};
  // A process group of its own: the console's Ctrl+C reaches this program alone, which then
  // finishes the video through ffmpeg. No console window of its own either.
  const BOOL made = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                     CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
  // GetLastError is read at once, before the CloseHandle calls below can change it.
  const DWORD code = made ? 0 : ::GetLastError();
  // Our copies of the child's ends are closed whether or not it started; ffmpeg keeps its own
  // inherited ones.
  if (childInput != INVALID_HANDLE_VALUE) ::CloseHandle(childInput);
  if (childErrors != INVALID_HANDLE_VALUE) ::CloseHandle(childErrors);
  if (!made) {
    if (ourEnd != INVALID_HANDLE_VALUE) ::CloseHandle(ourEnd);
    error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
                ? "ffmpeg was not found; put ffmpeg.exe on the PATH, or capture PNG frames into a folder "
                  "instead (--capture DIR)"
                : "cannot run ffmpeg: " + describe(code);
    return false;
  }
  ::CloseHandle(process.hThread);
  encoder.process = reinterpret_cast<std::intptr_t>(process.hProcess);
  encoder.input = -1;
  if (pipeInput) {
    // On success the C runtime descriptor owns ourEnd, and _close in finishEncoder releases it; on
    // failure the handle is closed here and finishEncoder waits for ffmpeg, which now sees end of
    // input.
    encoder.input = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(ourEnd), _O_WRONLY | _O_BINARY);
    if (encoder.input < 0) {
      ::CloseHandle(ourEnd);
      std::string ignored;
      finishEncoder(encoder, ignored);
      error = "cannot create a pipe for ffmpeg";
      return false;
    }
  }
  return true;
}

bool writeToEncoder(EncoderProcess& encoder, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    // _write takes an unsigned count and returns an int, so each call is held to 1 GiB; a 3 GiB
    // buffer goes in three writes.
    const unsigned want = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    const int n = ::_write(encoder.input, data, want);
    if (n <= 0) {
      // Callers read errno for the reason; a failure that left it 0 is reported as a broken pipe.
      if (errno == 0) errno = EPIPE;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool finishEncoder(EncoderProcess& encoder, std::string& error) {
  if (encoder.input >= 0) ::_close(encoder.input);
  const auto process = reinterpret_cast<HANDLE>(encoder.process);
  encoder = {};
  // status stays 1 unless the wait succeeds, as GetExitCodeProcess runs only after WAIT_OBJECT_0.
  DWORD status = 1;
  const bool waited = ::WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && ::GetExitCodeProcess(process, &status);
  ::CloseHandle(process);
  if (!waited) {
    error = "lost the ffmpeg process: " + describe(::GetLastError());
    return false;
  }
  // No signal form exists here, so only the exit status is reported.
  if (status == 0) return true;
  error = "ffmpeg failed (exit status " + std::to_string(status) + ")";
  return false;
}

bool checkWritable(const std::string& out, bool existed, std::string& error) {
  const std::wstring path = wide(out);
  // _O_NOINHERIT keeps this test descriptor out of any child started while it is open; O_EXCL
  // makes the unlink below remove only a file this call created.
  const int fd = existed ? ::_wopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT)
                         : ::_wopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT | _O_CREAT | _O_EXCL,
                                    _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    error = "cannot write " + out + ": " + std::strerror(errno);
    return false;
  }
  ::_close(fd);
  if (!existed) ::_wunlink(path.c_str());
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // Mode 2 asks for write permission on the folder; an empty parent means the working directory.
  if (::_waccess(folder.empty() ? L"." : folder.c_str(), 2) != 0) {
    error = "cannot write " + out + ": its folder takes the temporary files too: " + std::strerror(errno);
    return false;
  }
  return true;
}

// errno is set by _waccess when the folder cannot be written.
bool folderWritable(const std::string& dir) { return ::_waccess(wide(dir).c_str(), 2) == 0; }

std::FILE* openFile(const std::string& path, const char* mode) {
  // The mode is widened too, so "wb" reaches _wfopen as L"wb".
  return ::_wfopen(wide(path).c_str(), wide(mode).c_str());
}

}  // namespace marovel::app
