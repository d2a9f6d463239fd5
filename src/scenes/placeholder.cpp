// placeholder.cpp: a flat colour per scene until the real scenes are drawn.
#include <algorithm>

#include "scenes/scenes.hpp"

namespace marovel::scenes {

namespace {
void fillBand(core::FrameBuffer& frame, std::uint32_t colour) {
  std::fill(frame.band(), frame.band() + core::kBandPixels, colour);
}
}  // namespace

void initSceneE(core::Presentation&) {}
void drawSceneA(core::Presentation&) {}
void drawSceneB(core::Presentation&, core::FrameBuffer& f) { fillBand(f, 0x202040); }
void drawSceneC(core::Presentation&, core::FrameBuffer& f) { fillBand(f, 0x204060); }
void drawSceneD(core::Presentation&, core::FrameBuffer& f) { fillBand(f, 0x406080); }
void drawSceneE(core::Presentation&, core::FrameBuffer& f) { fillBand(f, 0x6080a0); }
void drawSceneF(core::Presentation&, core::FrameBuffer& f) { fillBand(f, 0x80a0c0); }
void drawSceneG(core::Presentation&, core::FrameBuffer& f) { fillBand(f, 0xa0c0e0); }

}  // namespace marovel::scenes
