// encoder_process.hpp: what the capture's video sink asks of the operating system: ffmpeg as a
// child process fed through a pipe, and the output files it writes. One form per operating system:
// encoder_process.cpp (POSIX: fork and exec) and windows/encoder_process.cpp (CreateProcessW).
// Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace marovel::app {

// A started encoder: the process (a pid, or a process handle) and the writing end of the pipe to
// its standard input (-1 when it reads nothing).
struct EncoderProcess {
  std::intptr_t process = -1;
  int input = -1;
  bool started() const { return process != -1; }
};

// Starts ffmpeg with args (args[0] is "ffmpeg"; no shell, so no file name can change what runs),
// apart from the console's Ctrl+C (a process group of its own), so the capture stays able to
// finish its video after one. With `pipeInput`, its standard input is a pipe whose writing end is
// `input`; otherwise it reads nothing. False with error set (saying so plainly when ffmpeg is not
// installed).
bool startEncoder(std::vector<std::string> args, bool pipeInput, EncoderProcess& encoder, std::string& error);

// Writes all of a buffer to the encoder's input, retrying short writes; false when the encoder
// stopped reading (a dying encoder is a failed write, not a dead capture).
bool writeToEncoder(EncoderProcess& encoder, const std::uint8_t* data, std::size_t size);

// Closes the input (the encoder sees the end of its frames) and waits for the encoder; false with
// error set unless it exited with status 0. Leaves `encoder` not started.
bool finishEncoder(EncoderProcess& encoder, std::string& error);

// Checks, before any frame exists, that `out` can be written and that its folder takes the
// encoder's temporary files. A file that is not there yet is created and removed again.
bool checkWritable(const std::string& out, bool existed, std::string& error);

// The folder can be written into (errno set when not).
bool folderWritable(const std::string& dir);

// std::fopen of a UTF-8 path.
std::FILE* openFile(const std::string& path, const char* mode);

}  // namespace marovel::app
