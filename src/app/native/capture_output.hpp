// capture_output.hpp: where captured frames and sound go: a folder of PNG frames with a WAV,
// an ffmpeg process that encodes a video, or nowhere (a null sink for checks and timing).
// The frame clock is exact: frame n is shown at floor(n * 1000 / fps) milliseconds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/frame_rate.hpp"
#include "core/frame_buffer.hpp"

namespace marovel::app {

// Writes interleaved 16-bit stereo PCM as a RIFF WAV file. False (with errno set) on failure.
bool writeWav(const std::string& path, const std::vector<std::int16_t>& stereo, std::uint32_t sampleRate);

// A 16-bit stereo WAV written piece by piece; the header's sizes are filled in by close.
class WavWriter {
 public:
  ~WavWriter();
  // Creates path and writes a header for an empty file. False (errno set) on failure.
  bool open(const std::string& path, std::uint32_t sampleRate);
  // Appends frames stereo frames (2 * frames samples).
  bool append(const std::int16_t* stereo, std::size_t frames);
  // Writes the sizes into the header and closes the file.
  bool close();

 private:
  std::FILE* file_ = nullptr;
  std::uint64_t dataBytes_ = 0;
  bool ok_ = true;
};

// The enlargements a capture can make: every pixel becomes a scale x scale block.
inline constexpr int kMinCaptureScale = 1;
inline constexpr int kMaxCaptureScale = 4;

// Enlarges frame scale times by repeating pixels into out, which holds (640 * scale) x
// (480 * scale) pixels, rows top to bottom. scale is 1 to 4.
void enlargeFrame(const core::FrameBuffer& frame, int scale, std::uint32_t* out);

// Writes a frame as an 8-bit RGB PNG (the spare byte is dropped), enlarged scale times by
// repeating pixels. False on failure.
bool writePng(const std::string& path, const core::FrameBuffer& frame, int scale = 1);

// How ffmpeg encodes a capture's picture: the x264 arguments after the input. At scale 1 a quick
// encode for looking at; enlarged, settings for a video site to take in (see the README).
std::vector<std::string> videoEncoderArgs(int scale, bool lossless, const FrameRate& rate);

// Receives the captured frames in order.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // Takes the next frame; false when the output failed (the error says why).
  virtual bool write(const core::FrameBuffer& frame) = 0;
  // Finishes the output; false when it failed.
  virtual bool finish() = 0;
  std::string error;
};

struct SinkOptions {
  std::string out;  // a .mp4/.mkv file, a folder for PNG frames, or /dev/null
  FrameRate rate;
  bool lossless = false;  // H.264 4:4:4 at CRF 0 instead of 4:2:0
  int scale = 1;          // every pixel becomes a scale x scale block, 1 to 4
  // The soundtrack; it must be complete when finish() is called. A video is encoded from the
  // frames first and the sound is added by a second, copying ffmpeg run when it finishes,
  // because the length of the sound (its fade-out) is only known once the run has ended.
  std::string wavPath;
};

// Opens the sink OUT asks for, after checking that OUT can be written: the video file and the
// folder its temporary files go to, or the frame folder (created when missing). On failure returns
// nothing and sets error, which names OUT.
std::unique_ptr<FrameSink> openFrameSink(const SinkOptions& options, std::string& error);

// True when OUT names a video file: it ends in .mp4 or .mkv, in either case, and not in /.
bool isVideoPath(const std::string& out);

// Whether OUT names an output at all: /dev/null, a video, or a folder (a name that ends in /, an
// existing folder, or a name without an extension). An empty text when it does, else what to
// choose. Only an existing folder is looked up on disk.
std::string checkOutputName(const std::string& out);

}  // namespace marovel::app
