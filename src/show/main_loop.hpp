// main_loop.hpp: the main loop, its scene schedule and the quit path.
// One pass per presented frame: drain the events, read the clock and the music, pick the schedule
// row from the music's order and row, draw, crossfade or fade to black, and present. The loop
// keeps no state of its own between passes apart from what the buffers hold.
#pragma once

#include <cstdint>

#include "scenes/presentation.hpp"

namespace marovel::show {

// The rows of the scene schedule, in the order they are tried.
enum class ScheduleRow : int {
  kQuit = 1,        // order > 31
  kEndFade = 2,     // order 31, row >= 38: scene G fading to black
  kFadeIntoG = 3,   // order 28, rows 0..7
  kSceneG = 4,      // orders 28..31
  kFadeIntoF = 5,   // order 24, rows 0..7
  kSceneF = 6,      // orders 24..27
  kFadeIntoE = 7,   // order 20, rows 0..7
  kSceneE = 8,      // orders 20..23
  kCopyIntoD = 9,   // order 16, rows 0..1: scene C's last image into workFrame
  kSceneD = 10,     // orders 16..19
  kFadeIntoC = 11,  // order 12, rows 0..7
  kSceneC = 12,     // orders 12..15
  kSceneB = 13,     // orders 8..11
  kSceneA = 14,     // orders 0..7
};

// The first schedule row whose condition holds for this order and row.
ScheduleRow scheduleRowFor(std::uint32_t order, std::uint32_t row);

// The crossfade factor of rows 0..7 of orders 12, 20, 24 and 28: 255 - 32 * row.
std::uint32_t crossfadeFactor(std::uint32_t row);

// The end fade's factor in order 31: (row - 38) * 10, held at 255 for rows past 63.
std::uint32_t endFadeFactor(std::uint32_t row);

// What one pass did.
enum class PassOutcome {
  kPresented,  // a frame was drawn and presented
  kSkipped,    // Escape was typed: nothing drawn, nothing presented
  kQuit,       // the quit path ran; the program ends with the exit code it gave
};

// The per-frame values every pass writes before it draws: sceneTime, musicLevel, musicOrder,
// musicRow and sceneDTime, from the clock and the music. The benchmark forms its frames' values
// here too.
void readPassValues(scenes::Presentation& p);

// Carries out one schedule row's action on screenFrame (not kQuit).
void runScheduleRow(scenes::Presentation& p, ScheduleRow row);

// One pass of the main loop. On kQuit the quit path has already run.
PassOutcome runMainLoopPass(scenes::Presentation& p);

// Stops the music (with its fade-out), shuts the presenter down; returns the exit code, 0.
int runQuitPath(scenes::Presentation& p);

// Runs passes until the quit path ends the loop; returns the exit code.
int runMainLoop(scenes::Presentation& p);

}  // namespace marovel::show
