// frame_rate.hpp: the exact frame clock of capture and of the browser's verify mode.
// Frame n is shown at floor(n * 1000 / fps) milliseconds, fps an exact fraction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace marovel::core {
class TimedMusic;
}

namespace marovel::app {

// A frame rate as an exact fraction of frames per second, such as 60/1 or 60000/1001.
struct FrameRate {
  std::uint32_t num = 60;
  std::uint32_t den = 1;
};

// What a frame rate may be, for the refusal of one that is not.
inline constexpr const char* kFrameRateRule =
    "give a whole rate such as 60, or a fraction such as 60000/1001, of at most 1000 frames per second";

// Parses "60", "59.94" is rejected on purpose; "60000/1001" is accepted, up to 1000 frames per
// second. Nothing on a bad text.
std::optional<FrameRate> parseFrameRate(const std::string& text);

// The millisecond at which frame n is shown: floor(n * 1000 * den / num).
std::uint64_t frameTimeMs(std::uint64_t frame, FrameRate rate);

// The lockstep rule of capture and verify between two frames: the next pass reads the next
// frame's time, unless the music moves on before then (both counted from the music's start) to a
// row that frame will not hear. Then this returns that row's first millisecond, where an
// unpresented pass runs, so low frame rates still see every row.
std::optional<std::uint32_t> unpresentedPassBefore(const core::TimedMusic& music, std::uint32_t now,
                                                   std::uint32_t nextFrame);

}  // namespace marovel::app
