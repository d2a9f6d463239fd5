// frame_rate.cpp: parsing a frame rate and the time of a frame.
#include "app/frame_rate.hpp"

#include "core/timed_music.hpp"

#include <cstdio>

namespace marovel::app {

// sscanf returns 1 for "60", 2 for "60000/1001", and 3 when anything follows the denominator.
// Because %llu also skips spaces and accepts signs, the character checks reject those: "59.94"
// scans as 59 but fails on the dot.
std::optional<FrameRate> parseFrameRate(const std::string& text) {
  unsigned long long num = 0, den = 1;
  char tail = 0;
  int got = std::sscanf(text.c_str(), "%llu/%llu%c", &num, &den, &tail);
  if (got == 1) {
    // "60" alone: make sure nothing but digits was given
    if (text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  } else if (got != 2 || text.find_first_not_of("0123456789/") != std::string::npos) {
    return std::nullopt;
  }
  // The caps keep both parts within uint32 and keep frame * 1000 * den small in frameTimeMs.
  if (num == 0 || den == 0 || num > 1000000 || den > 1000000) return std::nullopt;
  if (static_cast<double>(num) / static_cast<double>(den) > 1000.0) return std::nullopt;
  return FrameRate{static_cast<std::uint32_t>(num), static_cast<std::uint32_t>(den)};
}

// The multiplications come before the single division, so the floor is exact: at 60000/1001, frame
// 1 gives 1001000 / 60000 = 16 ms, and frame 3 gives 50 ms.
std::uint64_t frameTimeMs(std::uint64_t frame, FrameRate rate) { return frame * 1000u * rate.den / rate.num; }

std::optional<std::uint32_t> unpresentedPassBefore(const core::TimedMusic& music, std::uint32_t now,
                                                   std::uint32_t nextFrame) {
  constexpr std::uint32_t kLastOrder = 31;
  const std::optional<std::uint32_t> change = music.nextPositionChange(now);
  // There is no extra pass when the music does not change before the next frame's time.
  if (!change || *change >= nextFrame) return std::nullopt;
  const std::uint32_t position = music.positionAt(*change);
  // There is also none when the new position's low 16 bits exceed 31, or when the next frame will
  // itself read that same position.
  if ((position & 0xFFFFu) > kLastOrder || position == music.positionAt(nextFrame)) return std::nullopt;
  return change;
}

}  // namespace marovel::app
