// run.hpp: the live and silent run modes: the SDL2 window, the real counter and the music on
// SDL2 audio (or rendered silently), wired into the start-up and main loop of show/.
#pragma once

#include "app/native/command_line.hpp"

namespace marovel::app {

// Runs the presentation from the working directory (the data directory); returns the exit code.
int runLive(const CommandLine& line);

// The whole program after parsing: --bench, or finding the data, changing into it and runLive.
int runProgram(CommandLine line);

}  // namespace marovel::app
