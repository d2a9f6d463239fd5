// encoder_process.cpp: ffmpeg as a child process on POSIX (fork, execvp, a pipe, waitpid).
#include "app/native/encoder_process.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace marovel::app {

bool startEncoder(std::vector<std::string> args, bool pipeInput, EncoderProcess& encoder, std::string& error) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2] = {-1, -1};
  // O_CLOEXEC on both ends means exec closes the originals; the child's dup2 copy onto descriptor
  // 0 does not carry the flag, so ffmpeg keeps only its standard input and no stray writing end
  // that would hide the end of its frames.
  if (pipeInput && ::pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("cannot create a pipe for ffmpeg: ") + std::strerror(errno);
    return false;
  }
  // The writing end is close-on-exec, so a successful exec closes it and the parent's read below
  // sees end of file; a failed exec writes errno into it instead. The parent must close its own
  // copy of status[1] before reading, or that read would never end.
  int status[2];  // tells the parent whether exec worked
  if (::pipe2(status, O_CLOEXEC) != 0) {
    if (pipeInput) {
      ::close(fds[0]);
      ::close(fds[1]);
    }
    error = std::string("cannot create a pipe for ffmpeg: ") + std::strerror(errno);
    return false;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A process group of its own: Ctrl-C in the terminal reaches the whole foreground group, and
    // the capture must stay able to finish its video after it. Nothing of the terminal is read.
    ::setpgid(0, 0);
    // If /dev/null cannot be opened, the child keeps the standard input it inherited.
    if (pipeInput) {
      ::dup2(fds[0], 0);
    } else if (const int none = ::open("/dev/null", O_RDONLY | O_CLOEXEC); none >= 0) {
      ::dup2(none, 0);
    }
    ::execvp(argv[0], argv.data());
    // errno is saved before write can change it; _exit(127) leaves the process without running the
    // copied program's exit handlers or flushing its stdio buffers.
    const int e = errno;
    (void)!::write(status[1], &e, sizeof e);
    ::_exit(127);
  }
  // With its copy of the reading end closed, ffmpeg is the only reader, so writes fail once ffmpeg
  // is gone instead of filling the pipe.
  if (pipeInput) ::close(fds[0]);
  ::close(status[1]);
  if (pid > 0) ::setpgid(pid, pid);  // also here, so no signal can come before the child's own call
  // fork failed: no child exists, so both remaining parent ends are closed and there is nothing to
  // wait for.
  if (pid < 0) {
    if (pipeInput) ::close(fds[1]);
    ::close(status[0]);
    error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
    return false;
  }
  int execError = 0;
  // Exactly sizeof execError bytes arrive only after a failed exec; on success the read returns 0
  // at end of file.
  const bool failed = ::read(status[0], &execError, sizeof execError) == sizeof execError;
  ::close(status[0]);
  if (failed) {
    if (pipeInput) ::close(fds[1]);
    ::waitpid(pid, nullptr, 0);
    error = execError == ENOENT
                ? "ffmpeg was not found; install it (Debian package ffmpeg), or capture PNG frames "
                  "into a folder instead (--capture DIR)"
                : std::string("cannot run ffmpeg: ") + std::strerror(execError);
    return false;
  }
  // SIGPIPE stays ignored for the rest of the process, so a write to a gone encoder returns EPIPE
  // from writeToEncoder.
  if (pipeInput) std::signal(SIGPIPE, SIG_IGN);  // a dying encoder shows as a failed write
  encoder.process = pid;
  encoder.input = pipeInput ? fds[1] : -1;
  return true;
}

bool writeToEncoder(EncoderProcess& encoder, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    // A pipe may take fewer bytes than asked; the loop advances by n and writes the rest. EINTR
    // comes from InterruptGuard's handlers, installed without SA_RESTART.
    const ssize_t n = ::write(encoder.input, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool finishEncoder(EncoderProcess& encoder, std::string& error) {
  // Closing the input first gives ffmpeg end of file; waiting with it open would wait forever, as
  // ffmpeg would still wait for frames.
  if (encoder.input >= 0) ::close(encoder.input);
  const auto pid = static_cast<pid_t>(encoder.process);
  encoder = {};
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      error = std::string("lost the ffmpeg process: ") + std::strerror(errno);
      return false;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = WIFEXITED(status) ? "ffmpeg failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")"
                            : "ffmpeg was killed by signal " + std::to_string(WTERMSIG(status));
  return false;
}

bool checkWritable(const std::string& out, bool existed, std::string& error) {
  // O_NONBLOCK lets opening a FIFO without a reader fail at once instead of hanging; O_EXCL makes
  // the unlink below remove only a file this call created.
  const int fd = existed ? ::open(out.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)
                         : ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write " + out + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  if (!existed) ::unlink(out.c_str());
  const std::filesystem::path folder = std::filesystem::path(out).parent_path();
  // A bare name such as "out.mp4" has an empty parent, so the working directory is checked; W_OK |
  // X_OK asks to create entries in it and to enter it.
  if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0) {
    error = "cannot write " + out + ": its folder takes the temporary files too: " + std::strerror(errno);
    return false;
  }
  return true;
}

bool folderWritable(const std::string& dir) { return ::access(dir.c_str(), W_OK | X_OK) == 0; }

std::FILE* openFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

}  // namespace marovel::app
