// startup.hpp: the program's start-up in its fixed order, and the whole run.
// The caller (the app, a test or the benchmark) makes the Presentation (newPresentation) and its
// back-ends and hands them over; startPresentation then mounts the archive, loads with the bar,
// sets the scenes up (scene C's tables) and starts the music after a black pause, and
// runPresentation goes on with the main loop until the quit path.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scenes/presentation.hpp"

namespace marovel::show {

// The exit code of a start-up failure (audio, window, data).
inline constexpr int kFailureExitCode = 1;
// The black pause between loading and the music, in milliseconds.
inline constexpr std::uint32_t kBlackPauseMs = 1500;
// The pause drains the events this often.
inline constexpr std::uint32_t kPauseSliceMs = 20;
// The output rate the music is opened with.
inline constexpr int kMusicFrequency = 44100;

// The display depth the command line asks for: exactly one argument equal to "/32", "/24" or
// "/16" gives 32, 24 or 16; anything else gives 0 (the desktop's depth). args excludes argv[0].
int chooseDisplayDepth(const std::vector<std::string>& args);

// Static initialisation of the engine units: the math operation tables, the clip rectangles and
// the MulTable.
void staticInitialise(scenes::Presentation& p);

// Allocates screenFrame (before the window exists).
void allocateScreenFrame(scenes::Presentation& p);

// Mounts "marovel.yip" from the working directory.
void mountPresentationArchive(scenes::Presentation& p);

// Everything after the archive is mounted up to the first main-loop pass: the loading sequence,
// the scenes' set-up, the device survey and initMusic, the black frame, the 1.5 s pause, playMusic,
// clockStart and the scenes' start. Returns 0, or kFailureExitCode after showing the music failure.
// Events are drained after every loading step and every 20 ms of the pause; when the viewer asks to
// stop, the remaining steps are skipped and 0 is returned, and the main loop's first pass ends the
// run.
int finishStartup(scenes::Presentation& p);

// A presentation after the static initialisation, with its screen frame: what every run mode
// starts from.
std::unique_ptr<scenes::Presentation> newPresentation();

// The four seams a run mode plugs into the presentation (none owned).
struct Backends {
  core::MillisecondCounter* counter = nullptr;
  core::Sleeper* sleeper = nullptr;
  core::MusicSource* music = nullptr;
  core::Presenter* presenter = nullptr;
  // Called once the start-up has succeeded, just before the main loop's first pass (may be empty).
  std::function<void()> playing;
};

// The one start-up assembly every run mode goes through (live, silent, capture, verify, the page,
// the benchmark and the tests): plugs the seams in, mounts the archive, runs the start-up and starts
// the clock at the music's startMs. Returns the start-up's exit code; on 0 the main loop can run.
int startPresentation(scenes::Presentation& p, const Backends& backends);

// startPresentation, then (backends.playing and) the main loop; returns the process exit code.
int runPresentation(scenes::Presentation& p, const Backends& backends);

// staticInitialise must have run, screenFrame be allocated and the seams plugged in. Mounts,
// loads, starts the music, starts the clock at the music's startMs and runs the main loop;
// returns the process exit code.
int runPresentation(scenes::Presentation& p);

}  // namespace marovel::show
