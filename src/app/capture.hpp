// capture.hpp: deterministic capture. The real start-up and main loop run on a virtual
// millisecond counter, one pass per video frame: pass n reads the counter at
// floor(n * 1000 / fps) ms after the music started. The song is rendered offline first and its
// position and level at each pass are those heard at that pass's time, so picture and sound can
// never drift apart, and two captures of the same data are byte for byte the same.
//
// The frame clock starts with the music: video frame 0 is the first main-loop frame, at song
// time 0 (or at the excerpt's start). With `loading`, the 29 loading-bar frames come first, one
// video frame each, then the black frame for 1 + ceil(1.5 s * fps) frames; the WAV starts with
// the same length of silence, so the music still begins exactly with the first main-loop frame.
//
// The WAV holds what would be heard from the music's start to the end of the fade-out of the
// quit path (1.25 s after the last frame), so a video ends on its last frame while the sound
// fades, as the window would.
//
// Excerpts (fromOrder / toOrder) are cut from the whole song: the music and the clock start at
// the first millisecond at which order fromOrder is heard in the whole song, and the run ends
// through the quit path once an order past toOrder is heard. Time-driven animation and the sound
// are therefore exactly those of a full run at the same moments; what differs is everything the
// scenes and the main loop carry from earlier frames: each scene's own state and pass counters,
// the random generator, the level meter's history, a crossfade's stored image (black when the
// excerpt starts inside a crossfade), scene D's frozen background (black unless scene C ran in
// the excerpt), and scene D's start time (its first frame in the excerpt).
#pragma once

#include <cstdint>
#include <string>

#include "app/capture_output.hpp"

namespace marovel::app {

struct CaptureOptions {
  std::string out;        // .mp4 / .mkv video, /dev/null, or a folder of PNG frames + audio.wav
  FrameRate rate;         // frames per second, 60/1 unless asked otherwise
  bool lossless = false;  // H.264 4:4:4 at CRF 0
  int fromOrder = -1;     // excerpt: first order (0..31), -1 for the start
  int toOrder = -1;       // excerpt: last order (fromOrder..31), -1 for the end
  bool loading = false;   // include the loading-bar frames and the black pause
  bool progress = true;   // a progress line on stderr, when stderr is a terminal
};

// What a capture did, for the summary and for tests.
struct CaptureReport {
  std::uint64_t frames = 0;          // video frames written, loading frames included
  std::uint64_t loadingFrames = 0;   // of which before the music (loading bar and black pause)
  std::uint64_t soundFrames = 0;     // stereo sample frames in the WAV (lead-in included)
  std::uint32_t startMs = 0;         // song time of the first main-loop frame
  std::uint32_t firstPosition = 0;   // music position of the first main-loop frame
  std::uint32_t lastPosition = 0;    // music position of the last presented frame
  double seconds = 0;                // wall-clock time of the whole capture
};

// Checks the options; an empty text when they can be used, else what is wrong.
std::string checkCaptureOptions(const CaptureOptions& options);

// Runs the presentation from the working directory (the data directory) into options.out;
// returns the exit code (0 on success, 1 with the reason on stderr). report, when given, is
// filled in.
int runCapture(const CaptureOptions& options, CaptureReport* report = nullptr);

}  // namespace marovel::app
