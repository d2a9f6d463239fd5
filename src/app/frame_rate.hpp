// frame_rate.hpp: the exact frame clock of capture and of the browser's verify mode.
// Frame n is shown at floor(n * 1000 / fps) milliseconds, fps an exact fraction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace marovel::app {

// A frame rate as an exact fraction of frames per second, such as 60/1 or 60000/1001.
struct FrameRate {
  std::uint32_t num = 60;
  std::uint32_t den = 1;
};

// Parses "60", "59.94" is rejected on purpose; "60000/1001" is accepted. Nothing on a bad text.
std::optional<FrameRate> parseFrameRate(const std::string& text);

// The millisecond at which frame n is shown: floor(n * 1000 * den / num).
std::uint64_t frameTimeMs(std::uint64_t frame, FrameRate rate);

}  // namespace marovel::app
