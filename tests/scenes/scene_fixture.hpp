// scene_fixture.hpp: a Presentation for scene tests, with every buffer allocated, small synthetic
// assets, a virtual millisecond counter and a music source whose level the test sets.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/clock.hpp"
#include "core/frame_buffer.hpp"
#include "core/seams.hpp"
#include "platform/headless/virtual_clock.hpp"
#include "scenes/presentation.hpp"
#include "show/startup.hpp"

namespace marovel::scenes::testing {

// A music source that reports what the test put in it.
class FixedMusic final : public core::MusicSource {
 public:
  std::uint32_t position = 0;
  std::uint32_t level = 0;
  int surveyAudioDevices() override { return 0; }
  core::MusicStartResult initMusic(int, const char*) override { return {}; }
  void playMusic() override {}
  std::uint32_t readMusicPosition() override { return position; }
  std::uint32_t readMusicLevel() override { return level; }
  void stopMusic() override {}
};

// A byte image of the given size whose byte at linear offset i is a fixed hash of i, so a read at
// the wrong offset shows.
inline std::vector<std::uint8_t> hashedBytes(std::size_t size, std::uint32_t salt) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u + salt * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    bytes[i] = static_cast<std::uint8_t>(h);
  }
  return bytes;
}

struct SceneFixture {
  headless::VirtualCounter counter;
  FixedMusic music;
  std::unique_ptr<scenes::Presentation> p = std::make_unique<scenes::Presentation>();

  SceneFixture() {
    show::staticInitialise(*p);
    p->clock.counter = &counter;
    p->music = &music;
    p->screenFrame = std::make_unique<core::FrameBuffer>();
    p->fadeFrame = std::make_unique<core::FrameBuffer>();
    p->workFrame = std::make_unique<core::FrameBuffer>();
    p->spareFrame = std::make_unique<core::FrameBuffer>();
    p->bytePlane1 = std::make_unique<std::uint8_t[]>(core::kBytePlaneBytes);
    p->bytePlane2 = std::make_unique<std::uint8_t[]>(core::kBytePlaneBytes);
    p->bytePlane3 = std::make_unique<std::uint8_t[]>(core::kBytePlaneBytes);
  }

  core::FrameBuffer& screen() { return *p->screenFrame; }

  // Moves the virtual clock to ms milliseconds after the start.
  void setTime(std::uint32_t ms) { counter.value = ms; }

  // Sets the per-frame music values the main loop would write.
  void setPosition(std::uint32_t order, std::uint32_t row, std::uint32_t level = 0) {
    p->musicOrder = order;
    p->musicRow = row;
    p->musicLevel = level;
    music.position = order | (row << 16);
    music.level = level;
  }

  // True when (x, y) lies where the status overlay draws (its panel and dotted trail).
  static bool inOverlay(int x, int y) { return x >= 397 && x <= 639 && y >= 60 && y <= 222; }

  // Blue, green, red and spare of frame pixel (x, y).
  static std::uint32_t pixel(const core::FrameBuffer& f, int x, int y) {
    return f.pixels[static_cast<std::size_t>(y) * core::kFrameWidth + x];
  }
};

}  // namespace marovel::scenes::testing
