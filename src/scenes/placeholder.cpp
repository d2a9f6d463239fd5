// placeholder.cpp: a flat colour per scene until the real scenes are drawn.
#include <algorithm>

#include "scenes/scenes.hpp"

namespace marovel::scenes {

namespace {
void fillBand(core::FrameBuffer& frame, std::uint32_t colour) {
  std::fill(frame.band(), frame.band() + core::kBandPixels, colour);
}
}  // namespace

void drawSceneG(core::Presentation&, core::FrameBuffer& f) { fillBand(f, 0xa0c0e0); }

}  // namespace marovel::scenes
