// capture_output.cpp: PNG and WAV writers and the three frame sinks of capture mode.
#include "app/native/capture_output.hpp"

#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace marovel::app {

namespace {

// True when s ends in tail, letters compared regardless of case (".MP4" is a video as ".mp4" is,
// for ffmpeg as for us).
bool endsWith(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  return std::equal(
      tail.begin(), tail.end(), s.end() - static_cast<std::ptrdiff_t>(tail.size()), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
      });
}

bool endsInSlash(const std::string& s) { return !s.empty() && s.back() == '/'; }

// Checks, before any frame exists, that ffmpeg will be able to write the video OUT and its
// temporary files beside it. A file that is not there yet is created and removed again.
bool checkVideoWritable(const std::string& out, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(out, ec)) {
    error = out + " is a folder; end it with / to capture PNG frames into it, or name a video file";
    return false;
  }
  const bool existed = fs::exists(fs::symlink_status(out, ec));
  const int fd = existed ? ::open(out.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)
                         : ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write " + out + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  if (!existed) ::unlink(out.c_str());
  const fs::path folder = fs::path(out).parent_path();
  if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0) {
    error = "cannot write " + out + ": its folder takes the temporary files too: " + std::strerror(errno);
    return false;
  }
  return true;
}

void putLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Writes all of a buffer to a descriptor, retrying short writes.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Frames go nowhere: for checks under the sanitizers and for timing the renderer alone.
class NullSink final : public FrameSink {
 public:
  bool write(const core::FrameBuffer&) override { return true; }
  bool finish() override { return true; }
};

// One PNG per frame, numbered from 000000, in a folder beside audio.wav.
class PngFolderSink final : public FrameSink {
 public:
  explicit PngFolderSink(std::string dir) : dir_(std::move(dir)) {}
  bool write(const core::FrameBuffer& frame) override {
    char name[32];
    std::snprintf(name, sizeof name, "/%06u.png", index_++);
    if (writePng(dir_ + name, frame)) return true;
    error = "cannot write " + dir_ + name + ": " + std::strerror(errno);
    return false;
  }
  bool finish() override { return true; }

 private:
  std::string dir_;
  unsigned index_ = 0;
};

// Starts ffmpeg with args (no shell, so no file name can change what runs), in a process group of
// its own. When stdinFd is given, ffmpeg reads a pipe whose writing end is returned there;
// otherwise it reads /dev/null.
// Returns the child's pid, or -1 with error set (saying so plainly when ffmpeg is not installed).
pid_t startFfmpeg(std::vector<std::string> args, int* stdinFd, std::string& error) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2] = {-1, -1};
  if (stdinFd && ::pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("cannot create a pipe for ffmpeg: ") + std::strerror(errno);
    return -1;
  }
  int status[2];  // tells the parent whether exec worked
  if (::pipe2(status, O_CLOEXEC) != 0) {
    if (stdinFd) {
      ::close(fds[0]);
      ::close(fds[1]);
    }
    error = std::string("cannot create a pipe for ffmpeg: ") + std::strerror(errno);
    return -1;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A process group of its own: Ctrl-C in the terminal reaches the whole foreground group, and
    // the capture must stay able to finish its video after it. Nothing of the terminal is read.
    ::setpgid(0, 0);
    if (stdinFd) {
      ::dup2(fds[0], 0);
    } else if (const int none = ::open("/dev/null", O_RDONLY | O_CLOEXEC); none >= 0) {
      ::dup2(none, 0);
    }
    ::execvp("ffmpeg", argv.data());
    const int e = errno;
    (void)!::write(status[1], &e, sizeof e);
    ::_exit(127);
  }
  if (stdinFd) ::close(fds[0]);
  ::close(status[1]);
  if (pid > 0) ::setpgid(pid, pid);  // also here, so no signal can come before the child's own call
  if (pid < 0) {
    if (stdinFd) ::close(fds[1]);
    ::close(status[0]);
    error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
    return -1;
  }
  int execError = 0;
  const bool failed = ::read(status[0], &execError, sizeof execError) == sizeof execError;
  ::close(status[0]);
  if (failed) {
    if (stdinFd) ::close(fds[1]);
    ::waitpid(pid, nullptr, 0);
    error = execError == ENOENT
                ? "ffmpeg was not found; install it (Debian package ffmpeg), or capture PNG frames "
                  "into a folder instead (--capture DIR)"
                : std::string("cannot run ffmpeg: ") + std::strerror(execError);
    return -1;
  }
  if (stdinFd) *stdinFd = fds[1];
  return pid;
}

// Waits for ffmpeg; false with error set unless it exited with status 0.
bool waitFfmpeg(pid_t pid, std::string& error) {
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

// Raw BGRA frames into ffmpeg's standard input, encoded as H.264 into a video-only file beside
// OUT; finish() then lets a second ffmpeg copy that stream into OUT together with the sound.
class FfmpegSink final : public FrameSink {
 public:
  ~FfmpegSink() override {
    if (pid_ > 0) {
      ::close(fd_);
      std::string ignored;
      waitFfmpeg(pid_, ignored);
    }
    if (!videoPath_.empty()) std::remove(videoPath_.c_str());
  }

  bool start(const SinkOptions& o) {
    options_ = o;
    // The same container as OUT, so the frames' time base survives the copy exactly.
    videoPath_ = o.out + (endsWith(o.out, ".mkv") ? ".video.mkv" : ".video.mp4");
    char rate[32];
    std::snprintf(rate, sizeof rate, "%u/%u", o.rate.num, o.rate.den);
    std::vector<std::string> args = {"ffmpeg",  "-hide_banner", "-loglevel", "error",   "-y",
                                     "-f",      "rawvideo",     "-pix_fmt",  "bgra",    "-video_size",
                                     "640x480", "-framerate",   rate,        "-i",      "pipe:0",
                                     "-c:v",    "libx264",      "-preset",   "veryfast"};
    if (o.lossless) {
      args.insert(args.end(), {"-crf", "0", "-pix_fmt", "yuv444p"});
    } else {
      args.insert(args.end(), {"-crf", "18", "-pix_fmt", "yuv420p"});
    }
    args.push_back(videoPath_);
    pid_ = startFfmpeg(std::move(args), &fd_, error);
    if (pid_ < 0) {
      videoPath_.clear();
      return false;
    }
    std::signal(SIGPIPE, SIG_IGN);  // a dying encoder shows as a failed write, not a dead capture
    return true;
  }

  bool write(const core::FrameBuffer& frame) override {
    if (writeAll(fd_, frame.bytes(), core::kFrameBytes)) return true;
    error = std::string("ffmpeg stopped taking frames: ") + std::strerror(errno);
    return false;
  }

  bool finish() override {
    if (pid_ <= 0) return false;
    ::close(fd_);
    const pid_t encoder = pid_;
    pid_ = -1;
    if (!waitFfmpeg(encoder, error)) return false;
    // The picture is copied as encoded; the sound becomes AAC.
    std::vector<std::string> args = {"ffmpeg",   "-hide_banner", "-loglevel", "error",
                                     "-nostdin", "-y",           "-i",        videoPath_};
    if (!options_.wavPath.empty())
      args.insert(args.end(), {"-i", options_.wavPath, "-map", "0:v", "-map", "1:a"});
    args.insert(args.end(), {"-c:v", "copy"});
    if (!options_.wavPath.empty()) args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
    if (endsWith(options_.out, ".mp4")) args.insert(args.end(), {"-movflags", "+faststart"});
    args.push_back(options_.out);
    const pid_t muxer = startFfmpeg(std::move(args), nullptr, error);
    if (muxer < 0 || !waitFfmpeg(muxer, error)) return false;
    std::remove(videoPath_.c_str());
    videoPath_.clear();
    return true;
  }

 private:
  SinkOptions options_;
  std::string videoPath_;  // the encoded picture before the sound is added
  pid_t pid_ = -1;
  int fd_ = -1;
};

}  // namespace

WavWriter::~WavWriter() {
  if (file_) std::fclose(file_);
}

bool WavWriter::open(const std::string& path, std::uint32_t sampleRate) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  dataBytes_ = 0;
  std::vector<std::uint8_t> header;
  header.insert(header.end(), {'R', 'I', 'F', 'F'});
  putLe(header, 36, 4);  // filled in by close
  header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  putLe(header, 16, 4);
  putLe(header, 1, 2);  // PCM
  putLe(header, 2, 2);  // stereo
  putLe(header, sampleRate, 4);
  putLe(header, sampleRate * 4, 4);
  putLe(header, 4, 2);
  putLe(header, 16, 2);
  header.insert(header.end(), {'d', 'a', 't', 'a'});
  putLe(header, 0, 4);  // filled in by close
  ok_ = std::fwrite(header.data(), 1, header.size(), file_) == header.size();
  return ok_;
}

bool WavWriter::append(const std::int16_t* stereo, std::size_t frames) {
  std::uint8_t bytes[4096];
  std::size_t samples = 2 * frames;
  while (ok_ && samples > 0) {
    const std::size_t n = std::min(samples, sizeof bytes / 2);
    for (std::size_t i = 0; i < n; ++i) {  // little-endian regardless of host
      const auto v = static_cast<std::uint16_t>(stereo[i]);
      bytes[2 * i] = static_cast<std::uint8_t>(v);
      bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    ok_ = std::fwrite(bytes, 2, n, file_) == n;
    dataBytes_ += 2 * n;
    stereo += n;
    samples -= n;
  }
  return ok_;
}

bool WavWriter::close() {
  if (!file_) return false;
  // A RIFF file cannot say more than 4 GB; a longer sound is refused rather than mislabelled.
  if (dataBytes_ > 0xFFFFFFFFull - 36) {
    ok_ = false;
    errno = EFBIG;
  }
  std::vector<std::uint8_t> riff, data;
  putLe(riff, static_cast<std::uint32_t>(36 + dataBytes_), 4);
  putLe(data, static_cast<std::uint32_t>(dataBytes_), 4);
  if (ok_) ok_ = std::fseek(file_, 4, SEEK_SET) == 0 && std::fwrite(riff.data(), 1, 4, file_) == 4;
  if (ok_) ok_ = std::fseek(file_, 40, SEEK_SET) == 0 && std::fwrite(data.data(), 1, 4, file_) == 4;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok_ && closed;
}

bool writeWav(const std::string& path, const std::vector<std::int16_t>& stereo, std::uint32_t sampleRate) {
  WavWriter wav;
  return wav.open(path, sampleRate) && wav.append(stereo.data(), stereo.size() / 2) && wav.close();
}

bool writePng(const std::string& path, const core::FrameBuffer& frame) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, core::kFrameWidth, core::kFrameHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::uint8_t row[core::kFrameWidth * 3];
  for (int y = 0; y < core::kFrameHeight; ++y) {
    const std::uint8_t* src = frame.bytes() + static_cast<std::size_t>(y) * core::kRowBytes;
    for (int x = 0; x < core::kFrameWidth; ++x) {
      row[x * 3 + 0] = src[x * 4 + 2];
      row[x * 3 + 1] = src[x * 4 + 1];
      row[x * 3 + 2] = src[x * 4 + 0];
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

bool isVideoPath(const std::string& out) {
  return !endsInSlash(out) && (endsWith(out, ".mp4") || endsWith(out, ".mkv"));
}

std::string checkOutputName(const std::string& out) {
  if (out.empty()) return "--capture needs an output: a .mp4 or .mkv file, a folder, or /dev/null";
  if (out == "/dev/null" || isVideoPath(out) || endsInSlash(out)) return {};
  const std::filesystem::path path(out);
  std::error_code ec;
  if (path.extension().empty() || std::filesystem::is_directory(path, ec)) return {};
  return "--capture " + out +
         ": choose a .mp4 or .mkv video, a folder for PNG frames (end it with /), or /dev/null";
}

std::unique_ptr<FrameSink> openFrameSink(const SinkOptions& options, std::string& error) {
  if (options.out == "/dev/null") return std::make_unique<NullSink>();
  if (isVideoPath(options.out)) {
    if (!checkVideoWritable(options.out, error)) return nullptr;
    auto sink = std::make_unique<FfmpegSink>();
    if (!sink->start(options)) {
      error = sink->error;
      return nullptr;
    }
    return sink;
  }
  // Looked up without its final slashes: "clip.mp4/" for the file clip.mp4 is "not a directory".
  std::string bare = options.out;
  while (bare.size() > 1 && endsInSlash(bare)) bare.pop_back();
  std::error_code ec;
  if (std::filesystem::exists(bare, ec) && !std::filesystem::is_directory(bare, ec)) {
    error = options.out + " names a file, not a folder";
    if (isVideoPath(bare)) error += "; leave out the final / to write the video " + bare;
    return nullptr;
  }
  std::filesystem::create_directories(options.out, ec);
  if (ec) {
    error = "cannot create the folder " + options.out + ": " + ec.message();
    return nullptr;
  }
  if (::access(options.out.c_str(), W_OK | X_OK) != 0) {
    error = "cannot write into the folder " + options.out + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<PngFolderSink>(options.out);
}

}  // namespace marovel::app
