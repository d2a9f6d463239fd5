// scene_c.hpp: scene C's own data and tables: the picture behind the tunnel window, the level
// meter, the ring tunnel's thirty ring records, the three outline shapes the rings morph between,
// and what the scene keeps from one pass to the next. The presentation holds one SceneCState
// (Presentation::scenes.c); scene_c.cpp loads its picture (step 22), fills its tables once the
// loading is complete (its set-up) and draws with it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "effects/level_meter.hpp"
#include "scenes/image_view.hpp"

namespace marovel::scenes {

inline constexpr int kRingCount = 30;  // scene C's ring records, numbered 1 to 30

// One ring of scene C's tunnel, four signed 32-bit integers in this order.
struct RingRecord {
  std::int32_t centreX = 0;
  std::int32_t centreY = 0;
  std::int32_t depth = 0;
  std::int32_t angle = 0;
};

inline constexpr int kOutlinePoints = 9;  // points 1..8 form an outline, point 9 is the origin

// One point of a scene C outline, signed 32-bit.
struct OutlinePoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Scene C: the picture and the meter, the outline pair of the current order, this pass's outline,
// the projected points of the current and previous ring, the pass counter that sways the rings, and
// the ring list and the three outline shapes. Outline point k (1..9) is index k - 1.
struct SceneCState {
  ImageBlock hatterImage;  // "hatter3.32"
  // The level histories and the meter image, all zero at the start.
  std::unique_ptr<effects::LevelMeter> levelMeter = std::make_unique<effects::LevelMeter>();

  std::array<OutlinePoint, kOutlinePoints> morphFrom{};
  std::array<OutlinePoint, kOutlinePoints> morphTo{};
  std::array<OutlinePoint, kOutlinePoints> morphOutline{};  // indices 0..7 used
  std::array<OutlinePoint, kOutlinePoints> ringPoints{};
  std::array<OutlinePoint, kOutlinePoints> previousRingPoints{};
  std::uint32_t sceneCFrameCount = 0;

  // The tables, filled once after loading (fillSceneCTables, the scene's set-up).
  std::array<RingRecord, kRingCount> ringList{};  // record i is ringList[i - 1]
  std::int32_t ringCounter = 0;
  std::array<OutlinePoint, kOutlinePoints> circleShape{};
  std::array<OutlinePoint, kOutlinePoints> squareShape{};
  std::array<OutlinePoint, kOutlinePoints> starShape{};
};

// Fills circleShape, squareShape, starShape and the 30 records of ringList; ringCounter ends at 30.
void fillSceneCTables(SceneCState& c);

}  // namespace marovel::scenes
