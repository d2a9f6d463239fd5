// window_icon.cpp: the 64-pixel icon forge writes into the build's icon/ folder.
#include "app/native/window_icon.hpp"

namespace marovel::app {

namespace {

constexpr int kSize = 64;
constexpr std::uint32_t kPixels[] = {
#include "marovel-icon.inc"
};
static_assert(sizeof kPixels / sizeof kPixels[0] == kSize * kSize, "the icon is 64 x 64 pixels");

}  // namespace

WindowIcon windowIcon() { return {kPixels, kSize}; }

}  // namespace marovel::app
