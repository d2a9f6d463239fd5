// offline_run.hpp: the run on a virtual counter with the song rendered offline, as capture and
// the browser's verify mode make it: the presentation, then the start-up and the main loop with
// the counter, sleeper, music and presenter of the caller.
#pragma once

#include <memory>

#include "core/seams.hpp"
#include "music/offline_music.hpp"
#include "scenes/presentation.hpp"

namespace marovel::app {

// A presentation initialised and with its screen frame, ready for the offline music to read its
// archive.
std::unique_ptr<scenes::Presentation> newOfflinePresentation();

// Wires counter, sleeper, music and presenter into p, mounts the data set, runs the start-up and
// then the main loop until the show ends. An excerpt's clock starts where the whole run's clock
// would be at that moment of the song. Returns the start-up's exit code when it fails, else 0.
int runOffline(scenes::Presentation& p, core::VirtualCounter& counter, core::Sleeper& sleeper,
               music::OfflineMusic& music, core::Presenter& presenter);

}  // namespace marovel::app
