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
// Every row of the song gets at least one pass: when a row would be heard between two frames and
// by neither, an unpresented pass runs at its first millisecond, so a low frame rate still sees
// the crossfades capture their image (rows 0 and 1) and the end fade clear to black (rows 38 and
// 39). Frames stay at their times; a rate whose frames are closer together than the shortest row
// (10 fps and up for the default song) runs no such pass, so its frames do not change.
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
#include <functional>
#include <string>

#include "app/native/capture_output.hpp"

namespace marovel::app {

struct CaptureOptions {
  std::string out;        // .mp4 / .mkv video, /dev/null, or a folder of PNG frames + audio.wav
  FrameRate rate;         // frames per second, 60/1 unless asked otherwise
  bool lossless = false;  // H.264 4:4:4 at CRF 0
  int scale = 1;          // every frame enlarged scale times by repeating pixels, 1 to 4
  int fromOrder = -1;     // excerpt: first order (0..31), -1 for the start
  int toOrder = -1;       // excerpt: last order (fromOrder..31), -1 for the end
  bool loading = false;   // include the loading-bar frames and the black pause
  bool progress = true;   // a progress line on stderr, when stderr is a terminal
  // Called with every main-loop frame as it is written, and the music position it shows.
  std::function<void(const core::FrameBuffer& frame, std::uint32_t position)> onFrame;
};

// What a capture did, for the summary and for tests.
struct CaptureReport {
  std::uint64_t frames = 0;             // video frames written, loading frames included
  std::uint64_t loadingFrames = 0;      // of which before the music (loading bar and black pause)
  std::uint64_t soundFrames = 0;        // stereo sample frames in the WAV (lead-in included)
  std::uint32_t startMs = 0;            // song time of the first main-loop frame
  std::uint32_t firstPosition = 0;      // music position of the first main-loop frame
  std::uint32_t lastPosition = 0;       // music position of the last presented frame
  std::uint64_t unpresentedPasses = 0;  // passes run between frames so that every row has one
  double seconds = 0;                   // wall-clock time of the whole capture
};

// Checks the options, OUT's name among them; an empty text when they can be used, else what is
// wrong.
std::string checkCaptureOptions(const CaptureOptions& options);

// Runs the presentation from the working directory (the data directory) into options.out;
// returns the exit code (0 on success, 1 with the reason on stderr). OUT is checked before the
// song is rendered. Ctrl-C, SIGTERM or SIGHUP ends the run through the quit path: the frames so far and
// their sound (with the fade-out) are finished into OUT, stderr says what was kept, and the exit
// code is 1. report, when given, is filled in.
int runCapture(const CaptureOptions& options, CaptureReport* report = nullptr);

}  // namespace marovel::app
