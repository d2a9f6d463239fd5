// timeline_fixture.hpp: a Presentation wired to a virtual counter, scripted music and a
// presenter whose event drains are scripted, with recording stand-ins for the scenes' draws (their
// loading parts and set-up stay the real ones).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/frame_buffer.hpp"
#include "platform/headless/null_presenter.hpp"
#include "platform/headless/scripted_music.hpp"
#include "platform/headless/virtual_clock.hpp"
#include "scenes/presentation.hpp"

namespace marovel::testing {

// Every scene fills the band with its own colour and notes its letter in the log; the overlay
// notes 'o' and leaves the picture alone.
inline std::string& sceneLog() {
  static std::string log;
  return log;
}

inline constexpr std::uint32_t kColourA = 0x00102030;
inline constexpr std::uint32_t kColourB = 0x00C0A080;
inline constexpr std::uint32_t kColourC = 0x00204060;
inline constexpr std::uint32_t kColourD = 0x00406080;
inline constexpr std::uint32_t kColourE = 0x006080A0;
inline constexpr std::uint32_t kColourF = 0x0080A0C0;
inline constexpr std::uint32_t kColourG = 0x00F0E0D0;

inline void fillBand(core::FrameBuffer& f, std::uint32_t colour) {
  core::fillPixels(f.band(), core::kBandPixels, colour);
}

inline void recordA(scenes::Presentation&, core::FrameBuffer& f) {
  sceneLog() += 'A';
  fillBand(f, kColourA);
}
inline void recordB(scenes::Presentation&, core::FrameBuffer& f) {
  sceneLog() += 'B';
  fillBand(f, kColourB);
}
inline void recordC(scenes::Presentation&, core::FrameBuffer& f) {
  sceneLog() += 'C';
  fillBand(f, kColourC);
}
inline void recordD(scenes::Presentation&, core::FrameBuffer& f) {
  sceneLog() += 'D';
  fillBand(f, kColourD);
}
inline void recordE(scenes::Presentation&, core::FrameBuffer& f) {
  sceneLog() += 'E';
  fillBand(f, kColourE);
}
inline void recordF(scenes::Presentation&, core::FrameBuffer& f) {
  sceneLog() += 'F';
  fillBand(f, kColourF);
}
inline void recordG(scenes::Presentation&, core::FrameBuffer& f) {
  sceneLog() += 'G';
  fillBand(f, kColourG);
}
inline void recordOverlay(scenes::Presentation&) { sceneLog() += 'o'; }

// One scripted event drain: whether Escape is typed and whether the quit message is taken.
struct Drain {
  bool escape = false;
  bool quit = false;
};

// Replays drains in order (then empty ones), keeps a copy of every presented frame when asked.
class ScriptedPresenter : public headless::NullPresenter {
 public:
  std::deque<Drain> drains;
  bool keepFrames = false;
  std::vector<std::vector<std::uint32_t>> frames;
  std::vector<std::string> failures;

  void blit(const core::FrameBuffer& frame) override {
    NullPresenter::blit(frame);
    if (keepFrames) frames.emplace_back(frame.pixels, frame.pixels + core::kFramePixels);
  }
  bool pumpMessages(bool& escapePressed) override {
    ++pumps;
    if (drains.empty()) return false;
    const Drain d = drains.front();
    drains.pop_front();
    if (d.escape) escapePressed = true;
    return d.quit;
  }
  void showFailure(const char* caption, const char* text) override {
    failures.push_back(std::string(caption) + "|" + text);
  }
};

struct TimelineRig {
  std::unique_ptr<scenes::Presentation> p = std::make_unique<scenes::Presentation>();
  headless::VirtualCounter counter;
  headless::VirtualSleeper sleeper{counter};
  headless::ScriptedMusic music;
  ScriptedPresenter presenter;

  TimelineRig() {
    sceneLog().clear();
    p->clock.counter = &counter;
    p->music = &music;
    p->presenter = &presenter;
    p->sleeper = &sleeper;
    scenes::SceneEntryPoints& e = p->sceneEntries;
    const scenes::SceneDraw recorders[] = {recordA, recordB, recordC, recordD, recordE, recordF, recordG};
    for (std::size_t i = 0; i < scenes::kSceneCount; ++i) e.entries[i].draw = recorders[i];
    e.overlay = recordOverlay;
  }
};

}  // namespace marovel::testing
