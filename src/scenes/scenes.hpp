// scenes.hpp: the seven scene entry points the main loop's schedule calls, one frame each, all
// with one signature: the presentation and the frame to draw into (the main loop gives its screen
// frame).
#pragma once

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

}  // namespace marovel::scenes
