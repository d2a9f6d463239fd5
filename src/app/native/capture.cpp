// capture.cpp: the capture run mode: the presentation on a virtual counter, the offline song, and
// a receiver of the offline pacer that hands each frame to the chosen output.
#include "app/native/capture.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "app/native/native_process.hpp"
#include "app/offline_run.hpp"
#include "music/offline_music.hpp"
#include "platform/headless/virtual_clock.hpp"
#include "scenes/presentation.hpp"
#include "show/startup.hpp"

namespace marovel::app {

namespace {

constexpr std::uint32_t kLastOrder = 31;
constexpr std::size_t kSoundChunkFrames = 4096;
constexpr double kProgressSeconds = 0.25;  // the progress line is redrawn at most this often

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frames that cover ms milliseconds at rate, rounded up.
std::uint64_t framesFor(std::uint64_t ms, FrameRate rate) {
  const std::uint64_t den = std::uint64_t{1000} * rate.den;
  return (ms * rate.num + den - 1) / den;
}

// Sends every main-loop frame to the sink. Frames presented before the music starts (the loading
// bar and the black frame) are written only when they were asked for.
class CaptureReceiver final : public FrameReceiver {
 public:
  CaptureReceiver(const CaptureOptions& options, const scenes::Presentation& p, FrameSink& sink,
                  CaptureReport& report)
      : options_(options), p_(p), sink_(sink), report_(report) {
    showProgress_ = options.progress && stderrIsTerminal();
  }

  void startupFrame(const core::FrameBuffer& frame) override {
    last_ = &frame;
    heldMs_ = 0;
    if (options_.loading) {
      emit(frame);
      ++report_.loadingFrames;
    }
  }

  // The picture stays on screen while the start-up sleeps: in the video, the black frame is held
  // for the pause.
  void startupHeld(std::uint32_t ms) override {
    if (!options_.loading || last_ == nullptr) return;
    // The pause is slept in slices: the frames cover the whole time the picture has been held,
    // rounded up once, so the slices add no frames.
    const std::uint64_t before = framesFor(heldMs_, options_.rate);
    heldMs_ += ms;
    for (std::uint64_t n = framesFor(heldMs_, options_.rate) - before; n > 0; --n) {
      emit(*last_);
      ++report_.loadingFrames;
    }
  }

  void mainFrame(std::uint64_t n, const core::FrameBuffer& frame, std::uint32_t position) override {
    last_ = &frame;
    if (n == 0) {
      report_.firstPosition = position;
      mainStart_ = std::chrono::steady_clock::now();
    }
    report_.lastPosition = position;
    emit(frame);
    if (options_.onFrame) options_.onFrame(frame, position);
    mainFrames_ = n + 1;
    if (showProgress_ && (mainFrames_ & 7) == 0) drawProgress(false);
  }

  void unpresentedPass() override { ++report_.unpresentedPasses; }
  bool stopRequested() override { return InterruptGuard::requested() || failed_; }
  void finished() override {
    if (showProgress_ && mainFrames_ > 0) drawProgress(true);
  }
  void showFailure(const char*, const char* text) override { std::fprintf(stderr, "marovel: %s\n", text); }

  bool failed() const { return failed_; }
  // The music the progress line measures the song by (it is made after the receiver).
  const music::OfflineMusic* music = nullptr;

 private:
  void emit(const core::FrameBuffer& frame) {
    if (failed_) return;
    if (!sink_.write(frame)) {
      failed_ = true;
      return;
    }
    ++report_.frames;
  }

  // One line, redrawn in place: frames done of the expected total, the music position and the
  // speed against real time.
  void drawProgress(bool last) {
    const double wall = secondsSince(mainStart_);
    if (!last && wall - lastDrawn_ < kProgressSeconds) return;
    lastDrawn_ = wall;
    const std::int64_t spanUs = music == nullptr ? 0 : music->endUs() - std::int64_t{music->startMs()} * 1000;
    const std::uint64_t total =
        spanUs > 0 ? framesFor(static_cast<std::uint64_t>(spanUs + 999) / 1000, options_.rate) + 1 : 0;
    const double video = static_cast<double>(mainFrames_) * options_.rate.den / options_.rate.num;
    char line[160];
    const int n =
        std::snprintf(line, sizeof line, "\rcapture: frame %llu/%llu  order %2u row %2u  %.2fx real time%s",
                      static_cast<unsigned long long>(mainFrames_),
                      static_cast<unsigned long long>(std::max(total, mainFrames_)), p_.musicOrder,
                      p_.musicRow, wall > 0 ? video / wall : 0.0, last ? "\n" : "  ");
    if (n > 0) (void)!::write(2, line, static_cast<std::size_t>(std::min<int>(n, sizeof line - 1)));
  }

  const CaptureOptions& options_;
  const scenes::Presentation& p_;
  FrameSink& sink_;
  CaptureReport& report_;
  const core::FrameBuffer* last_ = nullptr;
  std::uint64_t heldMs_ = 0;  // how long the last picture before the music has been held
  std::uint64_t mainFrames_ = 0;
  bool failed_ = false;
  bool showProgress_ = false;
  std::chrono::steady_clock::time_point mainStart_;
  double lastDrawn_ = -1.0;
};

// Writes the WAV: the lead-in silence under the loading frames, then what was heard.
bool writeSound(const std::string& path, music::OfflineMusic& music, std::uint64_t leadIn,
                std::uint64_t& written, std::string& error) {
  WavWriter wav;
  if (!wav.open(path, static_cast<std::uint32_t>(music.sampleRate()))) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<std::int16_t> buffer(2 * kSoundChunkFrames, 0);
  written = 0;
  for (std::uint64_t left = leadIn; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kSoundChunkFrames));
    if (!wav.append(buffer.data(), n)) break;
    left -= n;
    written += n;
  }
  const std::uint64_t heard = music.heardFrames();
  for (std::uint64_t at = 0; at < heard;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(heard - at, kSoundChunkFrames));
    if (!music.readHeardSound(at, n, buffer.data())) {
      error = "cannot read back the rendered sound";
      return false;
    }
    if (!wav.append(buffer.data(), n)) break;
    at += n;
    written += n;
  }
  if (!wav.close()) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

std::string checkCaptureOptions(const CaptureOptions& o) {
  if (std::string problem = checkOutputName(o.out); !problem.empty()) return problem;
  if (o.rate.num == 0 || o.rate.den == 0) return "the frame rate must be above 0";
  if (o.scale < kMinCaptureScale || o.scale > kMaxCaptureScale) return "--scale must be 1 to 4";
  const auto order = [](int v) { return v >= -1 && v <= static_cast<int>(kLastOrder); };
  if (!order(o.fromOrder)) return "--from-order must be 0 to 31";
  if (!order(o.toOrder)) return "--to-order must be 0 to 31";
  if (o.fromOrder >= 0 && o.toOrder >= 0 && o.toOrder < o.fromOrder)
    return "--to-order must not come before --from-order";
  return {};
}

int runCapture(const CaptureOptions& options, CaptureReport* reportOut) {
  CaptureReport local;
  CaptureReport& report = reportOut ? *reportOut : local;
  report = {};
  const auto started = std::chrono::steady_clock::now();
  InterruptGuard interrupts;
  if (const std::string problem = checkCaptureOptions(options); !problem.empty()) {
    std::fprintf(stderr, "marovel: %s\n", problem.c_str());
    return show::kFailureExitCode;
  }

  // Where the sound goes: beside the PNG frames, or into a temporary file the video takes in.
  const bool toNowhere = options.out == "/dev/null";
  const bool video = isVideoPath(options.out);
  std::string wavPath;
  if (video)
    wavPath = options.out + ".audio.wav";
  else if (!toNowhere)
    wavPath = options.out + "/audio.wav";

  std::string error;
  std::unique_ptr<FrameSink> sink =
      openFrameSink({options.out, options.rate, options.lossless, options.scale, wavPath}, error);
  if (!sink) {
    std::fprintf(stderr, "marovel: %s\n", error.c_str());
    return show::kFailureExitCode;
  }

  std::unique_ptr<scenes::Presentation> p = show::newPresentation();
  headless::VirtualCounter counter;
  CaptureReceiver receiver(options, *p, *sink, report);
  OfflinePacer pacer(options.rate, *p, counter, receiver);
  music::OfflineMusic music(p->archive, counter, pacer, {options.fromOrder, options.toOrder},
                            !wavPath.empty());
  receiver.music = &music;
  if (const int code = show::runPresentation(*p, offlineBackends(counter, music, pacer)); code != 0)
    return code;
  report.startMs = music.startMs();

  bool ok = !receiver.failed();
  if (!ok) error = sink->error;
  const bool interrupted = InterruptGuard::requested();
  if (interrupted && report.frames == 0) {
    // Nothing to finish: the sink's destructor stops the encoder and removes its temporary file.
    std::fprintf(stderr, "marovel: capture interrupted before its first frame; nothing was written to %s\n",
                 options.out.c_str());
    return show::kFailureExitCode;
  }
  if (!wavPath.empty()) {
    // The sound starts under the first main-loop frame: after the loading frames' length.
    const std::uint64_t leadIn =
        (report.loadingFrames * static_cast<std::uint64_t>(music.sampleRate()) * options.rate.den +
         options.rate.num / 2) /
        options.rate.num;
    std::string soundError;
    if (!writeSound(wavPath, music, leadIn, report.soundFrames, soundError) && ok) {
      error = soundError;
      ok = false;
    }
  }
  if (!sink->finish() && ok) {
    error = sink->error;
    ok = false;
  }
  if (video) std::remove(wavPath.c_str());
  report.seconds = secondsSince(started);

  const double videoSeconds = static_cast<double>(report.frames) * options.rate.den / options.rate.num;
  if (!ok) {
    std::fprintf(stderr, "marovel: %s%s (%llu frames written)\n", interrupted ? "capture interrupted: " : "",
                 error.c_str(), static_cast<unsigned long long>(report.frames));
    return show::kFailureExitCode;
  }
  if (interrupted) {
    if (toNowhere) {
      std::fprintf(stderr, "marovel: capture interrupted after %llu frames (%.2f s)\n",
                   static_cast<unsigned long long>(report.frames), videoSeconds);
    } else {
      std::fprintf(stderr,
                   "marovel: capture interrupted: kept %llu frames (%.2f s) and %.2f s of sound, "
                   "fading out after the last frame, in %s\n",
                   static_cast<unsigned long long>(report.frames), videoSeconds,
                   static_cast<double>(report.soundFrames) / music.sampleRate(), options.out.c_str());
    }
    return show::kFailureExitCode;
  }
  std::fprintf(stderr,
               "marovel: captured %llu frames (%.2f s) into %s in %.2f s, %.2fx real time, "
               "peak memory %.1f MB\n",
               static_cast<unsigned long long>(report.frames), videoSeconds, options.out.c_str(),
               report.seconds, report.seconds > 0 ? videoSeconds / report.seconds : 0.0, peakResidentMb());
  return 0;
}

}  // namespace marovel::app
