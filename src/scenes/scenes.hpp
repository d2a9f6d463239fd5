// scenes.hpp: the seven scene entry points the main loop's schedule calls, one frame each, all
// with one signature: the presentation and the frame to draw into (the main loop gives its screen
// frame), and the scenes' names (SceneId) that index the table of them (SceneEntryPoints).
#pragma once

#include <cstddef>

#include "core/frame_buffer.hpp"

namespace marovel::scenes {

struct Presentation;

// Scene E's precomputed state, built during loading (step 18).
void initSceneE(Presentation& p);

// A scene's entry point.
using SceneDraw = void (*)(Presentation& p, core::FrameBuffer& frame);

void drawSceneA(Presentation& p, core::FrameBuffer& frame);
void drawSceneB(Presentation& p, core::FrameBuffer& frame);
void drawSceneC(Presentation& p, core::FrameBuffer& frame);
void drawSceneD(Presentation& p, core::FrameBuffer& frame);
void drawSceneE(Presentation& p, core::FrameBuffer& frame);
void drawSceneF(Presentation& p, core::FrameBuffer& frame);
void drawSceneG(Presentation& p, core::FrameBuffer& frame);

// The seven scenes in the order the song plays them.
enum class SceneId : int { kA, kB, kC, kD, kE, kF, kG };
inline constexpr std::size_t kSceneCount = 7;

// A scene's index in the table of entry points.
constexpr std::size_t sceneIndex(SceneId s) { return static_cast<std::size_t>(s); }

// A scene's letter, 'A' to 'G'.
constexpr char sceneLetter(SceneId s) { return static_cast<char>('A' + static_cast<int>(s)); }

// The scenes the status overlay is drawn over (A and C), in a crossfade too: every frame of theirs
// ends with it.
constexpr bool sceneHasOverlay(SceneId s) { return s == SceneId::kA || s == SceneId::kC; }

}  // namespace marovel::scenes
