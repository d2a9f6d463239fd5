// frame_verify.hpp: the browser's verify mode. The capture rules (virtual counter, the song
// rendered offline, frame n at floor(n * 1000 / fps) ms after the music started, excerpts cut
// from the whole song) with each main-loop frame handed to a callback instead of a file, so the
// browser can log its hash and the native build can check that it agrees with its capture.
#pragma once

#include <cstdint>
#include <functional>

#include <string>

#include "app/frame_rate.hpp"
#include "core/frame_buffer.hpp"

namespace marovel::app {

struct VerifyOptions {
  FrameRate rate;      // frames per second
  int fromOrder = -1;  // excerpt: first order (0..31), -1 for the start
  int toOrder = -1;    // excerpt: last order (fromOrder..31), -1 for the end
};

// Checks the options; an empty text when they can be used, else what is wrong (named as the
// page's parameters: fps, from-order, to-order).
std::string checkVerifyOptions(const VerifyOptions& options);

// Called with each main-loop frame, numbered from 0 as capture numbers its PNG files, and the
// music order the frame was drawn for.
using VerifyFrameHandler =
    std::function<void(std::uint64_t frame, const core::FrameBuffer& picture, std::uint32_t order)>;

// Runs the presentation from the working directory (the data directory) as `marovel --capture`
// would without the loading frames; returns the exit code (0, or 1 with the reason on stderr).
// frames, when given, receives how many frames were handed over.
int runFrameVerify(const VerifyOptions& options, const VerifyFrameHandler& onFrame,
                   std::uint64_t* frames = nullptr);

}  // namespace marovel::app
