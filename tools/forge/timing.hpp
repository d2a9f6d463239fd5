// timing.hpp: how far the scrolling images must reach. The soundtrack's order start times are
// read from the module itself (libopenmpt); without a usable module, orders are taken to last
// 7.68 s (speed 6, 125 BPM, 64 rows). Scene A scrolls one column / row per 20 ms until order 8
// starts; scene F's texture scrolls one column per 20 ms of the whole run until order 28 starts.
// Each image covers those offsets with a quarter more time to spare.
#pragma once

#include <cstdint>
#include <vector>

namespace marovel::forge {

inline constexpr double kDefaultOrderSeconds = 7.68;
inline constexpr double kScrollMargin = 1.25;

struct ScrollPlan {
  bool fromModule = false;        // order times came from the module
  double sceneAEndSeconds = 0;    // start of order 8
  double sceneFEndSeconds = 0;    // start of order 28
  std::uint32_t sceneAReach = 0;  // scroll units (20 ms) to cover in scene A, margin included
  std::uint32_t sceneFReach = 0;  // scroll units to cover in scene F, margin included
  int friezeRows = 0;             // "mrvl1gb.raw", rows of 4096
  int terrainRows = 0;            // "lapp.raw", rows of 640
  int streakRows = 0;             // "bumptex.raw", rows of 4096
};

// The scroll plan for the given module bytes (empty: the default timing).
ScrollPlan planScrolls(const std::vector<std::uint8_t>& module);

// The plan for known scene end times in seconds.
ScrollPlan planScrollsFor(double sceneAEndSeconds, double sceneFEndSeconds, bool fromModule);

// Bytes the scenes read at scroll t: highest offset + 1 in each image.
std::uint64_t friezeBytesNeeded(std::uint32_t t);   // 359 * 4096 + 940 + t + 1 (dot map)
std::uint64_t terrainBytesNeeded(std::uint32_t t);  // (359 + t) * 640 + 640
std::uint64_t streakBytesNeeded(std::uint32_t t);   // 359 * 4096 + 639 + t + 1

}  // namespace marovel::forge
