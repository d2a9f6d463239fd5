// scenes.hpp: the seven scene entry points the main loop's schedule calls, one frame each.
// drawSceneA draws into the presentation's screen frame; the others draw into the frame given.
#pragma once

#include "core/frame_buffer.hpp"

namespace marovel::scenes {

struct Presentation;

// Scene E's precomputed state, built during loading (step 18).
void initSceneE(Presentation& p);

void drawSceneA(Presentation& p);
void drawSceneB(Presentation& p, core::FrameBuffer& frame);
void drawSceneC(Presentation& p, core::FrameBuffer& frame);
void drawSceneD(Presentation& p, core::FrameBuffer& frame);
void drawSceneE(Presentation& p, core::FrameBuffer& frame);
void drawSceneF(Presentation& p, core::FrameBuffer& frame);
void drawSceneG(Presentation& p, core::FrameBuffer& frame);

}  // namespace marovel::scenes
