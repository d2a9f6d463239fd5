// scenes.hpp: the seven scenes as the rest of the program sees them: their names (SceneId), the
// drawing entry points the main loop's schedule calls, one frame each, all with one signature (the
// presentation and the frame to draw into; the main loop gives its screen frame), and the table
// entry of each scene: its draw, its parts of the loading steps and its set-up.
#pragma once

#include <cstddef>
#include <span>

#include "core/frame_buffer.hpp"

namespace marovel::scenes {

struct Presentation;

// A scene's entry point.
using SceneDraw = void (*)(Presentation& p, core::FrameBuffer& frame);

// A scene's set-up (or a loading part's work): what it does to the presentation, mostly to the
// scene's own state.
using SceneHook = void (*)(Presentation& p);

void drawSceneA(Presentation& p, core::FrameBuffer& frame);
void drawSceneB(Presentation& p, core::FrameBuffer& frame);
void drawSceneC(Presentation& p, core::FrameBuffer& frame);
void drawSceneD(Presentation& p, core::FrameBuffer& frame);
void drawSceneE(Presentation& p, core::FrameBuffer& frame);
void drawSceneF(Presentation& p, core::FrameBuffer& frame);
void drawSceneG(Presentation& p, core::FrameBuffer& frame);

// One part of a loading step (1..29): what it loads or builds, and the work. The loading runs the
// parts of each step in turn, then shows the step's bar frame (show/loading.hpp).
struct LoadPart {
  int step;
  const char* what;  // the files it reads, or what it builds
  SceneHook run;
};

// Everything the program does with one scene, in the order it happens: its parts of the loading
// steps, its set-up once the loading is complete, its start when the music starts, and its draw
// once per pass while the schedule shows it. Hooks a scene does not need are null.
struct SceneEntry {
  SceneDraw draw = nullptr;
  std::span<const LoadPart> loads{};
  SceneHook setUp = nullptr;  // after the last loading step, before the music is opened
  SceneHook start = nullptr;  // just after the music starts playing and the clock with it
};

// Each scene's entry, defined beside its draw (scene_a.cpp, ...).
SceneEntry sceneEntryA();
SceneEntry sceneEntryB();
SceneEntry sceneEntryC();
SceneEntry sceneEntryD();
SceneEntry sceneEntryE();
SceneEntry sceneEntryF();
SceneEntry sceneEntryG();

// The seven scenes in the order the song plays them.
enum class SceneId : int { kA, kB, kC, kD, kE, kF, kG };
inline constexpr std::size_t kSceneCount = 7;

// A scene's index in the table of entry points.
constexpr std::size_t sceneIndex(SceneId s) { return static_cast<std::size_t>(s); }

// The scene at an index of the table (0..6).
constexpr SceneId sceneAt(std::size_t index) { return static_cast<SceneId>(index); }

// A scene's letter, 'A' to 'G'.
constexpr char sceneLetter(SceneId s) { return static_cast<char>('A' + static_cast<int>(s)); }

// The scenes the status overlay is drawn over (A and C), in a crossfade too: every frame of theirs
// ends with it.
constexpr bool sceneHasOverlay(SceneId s) { return s == SceneId::kA || s == SceneId::kC; }

}  // namespace marovel::scenes
