// loading.hpp: the loading sequence and its bar, and the scenes' set-up after it.
// Twenty-nine steps read every mesh, image and animated scene through the archive, build the
// swarms and the tables and allocate the remaining buffers; each step ends with one bar frame and
// an event drain, so Escape, the close button or a termination signal stops the loading at the
// end of the step it arrives in. What a step does is a list of parts: the shared ones listed in
// loading.cpp, and each scene's own, listed beside the scene (scenes::SceneEntry::loads).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "scenes/presentation.hpp"

namespace marovel::show {

inline constexpr int kLoadingSteps = 29;
inline constexpr std::uint32_t kLoadingPercentStep = 3;

// Draws the loading bar for `percent` into frame: black, white rows 230 and 250, a white right
// edge at x 639 over rows 230..250, and a fill of percent * 640 div 100 pixels on rows 230..250.
void drawLoadingBar(core::FrameBuffer& frame, std::uint32_t percent);

// Draws the bar at loadingPercent into screenFrame, presents it, and adds 3 to loadingPercent.
void showLoadingProgress(scenes::Presentation& p);

// Allocates bytePlane1..3, fadeFrame, workFrame and spareFrame in that order; workFrame is
// cleared to zero (loading step 19).
void allocateLoadingBuffers(scenes::Presentation& p);

// Drains the events during start-up. Returns true when the viewer asked to stop: Escape was
// typed, or the quit message was taken (then quitTaken is set, and the first main-loop pass runs
// the quit path without draining again).
bool drainStartupEvents(scenes::Presentation& p);

// One line of the loading schedule: a part of a step, and the scene whose data it loads (none for
// the shared parts: the buffers, the status overlay, the flare sprites of scenes A and C).
struct LoadingLine {
  int step;
  std::optional<scenes::SceneId> scene;
  const char* what;
  scenes::SceneHook run;
};

// The loading schedule for a scene table, in the order it runs: by step; within a step the shared
// parts first, then each scene's from A to G in the order the scene lists them. Only step 20 has
// more than one part (the status animation, "fm1gb.raw", scene D's starting scale).
std::vector<LoadingLine> loadingSchedule(const scenes::SceneEntryPoints& entries);

// Runs loading steps 1..29 of the schedule, each followed by one bar frame and an event drain
// (a step without parts, like step 1, shows its bar all the same). Returns false when a drain
// asked to stop; the remaining steps are skipped.
bool runLoadingSequence(scenes::Presentation& p);

// Each scene's set-up, from A to G (scene C's tables), once the loading is complete.
void setUpScenes(scenes::Presentation& p);

}  // namespace marovel::show
