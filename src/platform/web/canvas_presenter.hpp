// canvas_presenter.hpp: the page's presenter: frames into a 640x480 canvas with putImageData,
// one frame per animation frame, and the page's key and visibility events as the event pump.
// The page scales the canvas to the window with its aspect kept, nearest-pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "core/frame_buffer.hpp"
#include "core/seams.hpp"

namespace marovel::web {

class CanvasPresenter final : public core::Presenter {
 public:
  CanvasPresenter();

  // Puts the frame on the canvas, then waits for the next animation frame (a timer while the page
  // is hidden, so the show keeps following the music).
  void blit(const core::FrameBuffer& frame) override;
  // Escape sets escapePressed and posts the quit message, which the same drain takes, as in the
  // window; leaving the page sends the quit message too.
  bool pumpMessages(bool& escapePressed) override;
  // Tells the page that the show has ended.
  void done() override;
  // Shows caption and text on the page and in the console.
  void showFailure(const char* caption, const char* text) override;

 private:
  std::vector<std::uint32_t> rgba_;  // the canvas's RGBA bytes, converted once per frame
};

// Converts a frame (0x00RRGGBB pixels) to the canvas's RGBA bytes, alpha opaque: one 0xAABBGGRR
// word per pixel, which WebAssembly (little-endian) stores as the bytes R, G, B, A.
void frameToRgba(const core::FrameBuffer& frame, std::uint32_t* rgba);

}  // namespace marovel::web
