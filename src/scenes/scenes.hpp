// scenes.hpp: the seven scene entry points the main loop's schedule calls, one frame each.
// drawSceneA draws into the presentation's screen frame; the others draw into the frame given.
#pragma once

#include "core/frame_buffer.hpp"

namespace marovel::core {
struct Presentation;
}

namespace marovel::scenes {

// Scene E's precomputed state, built during loading (step 18).
void initSceneE(core::Presentation& p);

void drawSceneA(core::Presentation& p);
void drawSceneB(core::Presentation& p, core::FrameBuffer& frame);
void drawSceneC(core::Presentation& p, core::FrameBuffer& frame);
void drawSceneD(core::Presentation& p, core::FrameBuffer& frame);
void drawSceneE(core::Presentation& p, core::FrameBuffer& frame);
void drawSceneF(core::Presentation& p, core::FrameBuffer& frame);
void drawSceneG(core::Presentation& p, core::FrameBuffer& frame);

}  // namespace marovel::scenes
