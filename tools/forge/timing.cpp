// timing.cpp: order times from the module and the scroll sizes they call for.
#include "timing.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <libopenmpt/libopenmpt.hpp>

namespace marovel::forge {

namespace {

// 20 ms scroll units reached at `seconds` (the clock counts whole 10 ms ticks, halved).
std::uint32_t unitsAt(double seconds) { return std::uint32_t(std::floor(seconds * 50.0 + 1e-6)); }

// Rounds up: 4097 bytes in rows of 4096 need 2 rows; 0 bytes need 0.
int rowsFor(std::uint64_t bytes, int width) {
  return int((bytes + std::uint64_t(width) - 1) / std::uint64_t(width));
}

}  // namespace

// At t = 0 the frieze needs 1,470,464 + 941 = 1,471,405 bytes, 360 rows of 4096.
std::uint64_t friezeBytesNeeded(std::uint32_t t) { return 359ull * 4096 + 940 + t + 1; }
std::uint64_t terrainBytesNeeded(std::uint32_t t) { return (359ull + t) * 640 + 640; }
std::uint64_t streakBytesNeeded(std::uint32_t t) { return 359ull * 4096 + 639 + t + 1; }

// With the default times scene A ends at 61.44 s: 3072 units, reach 3840, so the frieze needs
// 1,475,245 bytes (361 rows) and the terrain (359 + 3840) × 640 + 640 = 2,688,000 bytes (4200
// rows). No image falls below 360 rows.
ScrollPlan planScrollsFor(double sceneAEndSeconds, double sceneFEndSeconds, bool fromModule) {
  ScrollPlan plan;
  plan.fromModule = fromModule;
  plan.sceneAEndSeconds = sceneAEndSeconds;
  plan.sceneFEndSeconds = sceneFEndSeconds;
  plan.sceneAReach = std::uint32_t(std::ceil(unitsAt(sceneAEndSeconds) * kScrollMargin));
  plan.sceneFReach = std::uint32_t(std::ceil(unitsAt(sceneFEndSeconds) * kScrollMargin));
  plan.friezeRows = std::max(360, rowsFor(friezeBytesNeeded(plan.sceneAReach), 4096));
  plan.terrainRows = std::max(360, rowsFor(terrainBytesNeeded(plan.sceneAReach), 640));
  plan.streakRows = std::max(360, rowsFor(streakBytesNeeded(plan.sceneFReach), 4096));
  return plan;
}

ScrollPlan planScrolls(const std::vector<std::uint8_t>& module) {
  double endA = 8 * kDefaultOrderSeconds, endF = 28 * kDefaultOrderSeconds;
  bool fromModule = false;
  if (!module.empty()) {
    try {
      openmpt::module mod(module.data(), module.size());
      // Order 28 must exist; each set_position_order_row call returns the seconds at which that
      // order starts.
      if (mod.get_num_orders() > 28) {
        const double a = mod.set_position_order_row(8, 0);
        const double f = mod.set_position_order_row(28, 0);
        // Times that are not positive and increasing are ignored, leaving the defaults and
        // fromModule false.
        if (a > 0 && f > a) {
          endA = a;
          endF = f;
          fromModule = true;
        }
      }
    } catch (const std::exception&) {
      // An unreadable module keeps the default timing.
    }
  }
  return planScrollsFor(endA, endF, fromModule);
}

}  // namespace marovel::forge
