// capture_output.cpp: PNG and WAV writers and the three frame sinks of capture mode.
#include "app/native/capture_output.hpp"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/native/encoder_process.hpp"
#include "app/utf8_path.hpp"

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
  if (fs::is_directory(pathFromUtf8(out), ec)) {
    error = out + " is a folder; end it with / to capture PNG frames into it, or name a video file";
    return false;
  }
  const bool existed = fs::exists(fs::symlink_status(pathFromUtf8(out), ec));
  return checkWritable(out, existed, error);
}

void putLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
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
  PngFolderSink(std::string dir, int scale) : dir_(std::move(dir)), scale_(scale) {}
  bool write(const core::FrameBuffer& frame) override {
    char name[32];
    std::snprintf(name, sizeof name, "/%06u.png", index_++);
    if (writePng(dir_ + name, frame, scale_)) return true;
    error = "cannot write " + dir_ + name + ": " + std::strerror(errno);
    return false;
  }
  bool finish() override { return true; }

 private:
  std::string dir_;
  int scale_;
  unsigned index_ = 0;
};

// Raw BGRA frames into ffmpeg's standard input, encoded as H.264 into a video-only file beside
// OUT; finish() then lets a second ffmpeg copy that stream into OUT together with the sound.
class FfmpegSink final : public FrameSink {
 public:
  ~FfmpegSink() override {
    if (encoder_.started()) {
      std::string ignored;
      finishEncoder(encoder_, ignored);
    }
    if (!videoPath_.empty()) std::remove(videoPath_.c_str());
  }

  bool start(const SinkOptions& o) {
    options_ = o;
    // The same container as OUT, so the frames' time base survives the copy exactly.
    videoPath_ = o.out + (endsWith(o.out, ".mkv") ? ".video.mkv" : ".video.mp4");
    char rate[32];
    std::snprintf(rate, sizeof rate, "%u/%u", o.rate.num, o.rate.den);
    const std::string size =
        std::to_string(core::kFrameWidth * o.scale) + "x" + std::to_string(core::kFrameHeight * o.scale);
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                                     "-f",     "rawvideo",     "-pix_fmt",  "bgra",  "-video_size",
                                     size,     "-framerate",   rate,        "-i",    "pipe:0"};
    const std::vector<std::string> encoder = videoEncoderArgs(o.scale, o.lossless, o.rate);
    args.insert(args.end(), encoder.begin(), encoder.end());
    args.push_back(videoPath_);
    // The enlarged picture is made here once per frame, into a buffer made once per capture.
    if (o.scale > 1) enlarged_.resize(core::kFramePixels * static_cast<std::size_t>(o.scale * o.scale));
    if (!startEncoder(std::move(args), true, encoder_, error)) {
      videoPath_.clear();
      return false;
    }
    return true;
  }

  bool write(const core::FrameBuffer& frame) override {
    const std::uint8_t* bytes = frame.bytes();
    std::size_t size = core::kFrameBytes;
    if (!enlarged_.empty()) {
      enlargeFrame(frame, options_.scale, enlarged_.data());
      bytes = reinterpret_cast<const std::uint8_t*>(enlarged_.data());
      size = enlarged_.size() * sizeof(std::uint32_t);
    }
    if (writeToEncoder(encoder_, bytes, size)) return true;
    error = std::string("ffmpeg stopped taking frames: ") + std::strerror(errno);
    return false;
  }

  bool finish() override {
    if (!encoder_.started()) return false;
    if (!finishEncoder(encoder_, error)) return false;
    // The picture is copied as encoded; the sound becomes AAC.
    std::vector<std::string> args = {"ffmpeg",   "-hide_banner", "-loglevel", "error",
                                     "-nostdin", "-y",           "-i",        videoPath_};
    if (!options_.wavPath.empty())
      args.insert(args.end(), {"-i", options_.wavPath, "-map", "0:v", "-map", "1:a"});
    args.insert(args.end(), {"-c:v", "copy"});
    if (!options_.wavPath.empty()) args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
    if (endsWith(options_.out, ".mp4")) args.insert(args.end(), {"-movflags", "+faststart"});
    args.push_back(options_.out);
    EncoderProcess muxer;
    if (!startEncoder(std::move(args), false, muxer, error) || !finishEncoder(muxer, error)) return false;
    std::remove(videoPath_.c_str());
    videoPath_.clear();
    return true;
  }

 private:
  SinkOptions options_;
  std::string videoPath_;  // the encoded picture before the sound is added
  std::vector<std::uint32_t> enlarged_;  // the frame enlarged, when the scale is above 1
  EncoderProcess encoder_;
};

}  // namespace

WavWriter::~WavWriter() {
  if (file_) std::fclose(file_);
}

bool WavWriter::open(const std::string& path, std::uint32_t sampleRate) {
  file_ = openFile(path, "wb");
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

void enlargeFrame(const core::FrameBuffer& frame, int scale, std::uint32_t* out) {
  const std::size_t width = static_cast<std::size_t>(core::kFrameWidth) * static_cast<std::size_t>(scale);
  for (int y = 0; y < core::kFrameHeight; ++y) {
    const std::uint32_t* src = frame.pixels + static_cast<std::size_t>(y) * core::kFrameWidth;
    std::uint32_t* row = out;
    // One switch per row, so each loop has a fixed repeat count the compiler can unroll.
    switch (scale) {
      case 1: std::copy(src, src + core::kFrameWidth, row); break;
      case 2:
        for (int x = 0; x < core::kFrameWidth; ++x) row[2 * x] = row[2 * x + 1] = src[x];
        break;
      case 3:
        for (int x = 0; x < core::kFrameWidth; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = src[x];
        break;
      default:
        for (int x = 0; x < core::kFrameWidth; ++x)
          row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = row[4 * x + 3] = src[x];
        break;
    }
    out += width;
    for (int copy = 1; copy < scale; ++copy, out += width) std::copy(row, row + width, out);
  }
}

std::vector<std::string> videoEncoderArgs(int scale, bool lossless, const FrameRate& rate) {
  std::vector<std::string> args = {"-c:v", "libx264"};
  if (lossless) {
    args.insert(args.end(), {"-preset", "veryfast", "-crf", "0", "-pix_fmt", "yuv444p"});
    return args;
  }
  if (scale == 1) {
    args.insert(args.end(), {"-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p"});
    return args;
  }
  // For upload: 4:2:0, which every site takes and every player plays (at scales 2 and 4 each chroma
  // sample covers whole source pixels, so no colour bleeds between them); a low CRF, since the
  // site encodes again and every artefact made here is encoded twice; a closed group of pictures
  // with a key frame every second and two B-frames, as the sites ask for; the High profile.
  const std::uint32_t keyInterval = std::max<std::uint32_t>(1, (rate.num + rate.den / 2) / rate.den);
  args.insert(args.end(), {"-preset", "faster", "-crf", "12", "-pix_fmt", "yuv420p", "-profile:v", "high",
                           "-g", std::to_string(keyInterval), "-bf", "2", "-flags", "+cgop"});
  return args;
}

bool writePng(const std::string& path, const core::FrameBuffer& frame, int scale) {
  if (scale < kMinCaptureScale || scale > kMaxCaptureScale) {
    errno = EINVAL;
    return false;
  }
  std::FILE* f = openFile(path, "wb");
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
  png_set_IHDR(png, info, static_cast<png_uint_32>(core::kFrameWidth * scale),
               static_cast<png_uint_32>(core::kFrameHeight * scale), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::uint8_t row[core::kFrameWidth * 3 * kMaxCaptureScale];
  for (int y = 0; y < core::kFrameHeight; ++y) {
    const std::uint8_t* src = frame.bytes() + static_cast<std::size_t>(y) * core::kRowBytes;
    std::uint8_t* to = row;
    for (int x = 0; x < core::kFrameWidth; ++x) {
      for (int copy = 0; copy < scale; ++copy, to += 3) {
        to[0] = src[x * 4 + 2];
        to[1] = src[x * 4 + 1];
        to[2] = src[x * 4 + 0];
      }
    }
    for (int copy = 0; copy < scale; ++copy) png_write_row(png, row);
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
  const std::filesystem::path path = pathFromUtf8(out);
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
  if (std::filesystem::exists(pathFromUtf8(bare), ec) && !std::filesystem::is_directory(pathFromUtf8(bare), ec)) {
    error = options.out + " names a file, not a folder";
    if (isVideoPath(bare)) error += "; leave out the final / to write the video " + bare;
    return nullptr;
  }
  std::filesystem::create_directories(pathFromUtf8(options.out), ec);
  if (ec) {
    error = "cannot create the folder " + options.out + ": " + ec.message();
    return nullptr;
  }
  if (!folderWritable(options.out)) {
    error = "cannot write into the folder " + options.out + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<PngFolderSink>(options.out, options.scale);
}

}  // namespace marovel::app
