// canvas_presenter.cpp: the canvas, the animation-frame wait and the page's events.
#include "platform/web/canvas_presenter.hpp"

#include <emscripten.h>

#include <cstdio>

// The page's side lives in page.js (Module.marovelPage); these are the calls into it.
EM_JS(void, marovel_canvas_put, (const std::uint8_t* rgba), { Module.marovelPage.put(rgba); });
EM_JS(void, marovel_canvas_wait_frame, (),
      { Asyncify.handleSleep(function(wakeUp) { Module.marovelPage.waitFrame(wakeUp); }); });
EM_JS(int, marovel_page_take_events, (), { return Module.marovelPage.takeEvents(); });
EM_JS(void, marovel_page_ended, (), { Module.marovelPage.ended(); });
EM_JS(void, marovel_page_failure, (const char* caption, const char* text),
      { Module.marovelPage.failure(UTF8ToString(caption), UTF8ToString(text)); });

namespace marovel::web {

namespace {
// Bits of marovel_page_take_events: what happened since the last drain.
constexpr int kEventEscape = 1;
constexpr int kEventQuit = 2;
}  // namespace

void frameToRgba(const core::FrameBuffer& frame, std::uint32_t* rgba) {
  // Whole words, so the loop runs four pixels to a vector.
  for (std::size_t i = 0; i < core::kFramePixels; ++i) {
    const std::uint32_t v = frame.pixels[i];
    rgba[i] = 0xFF000000u | ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
  }
}

CanvasPresenter::CanvasPresenter() : rgba_(core::kFramePixels, 0) {}

void CanvasPresenter::blit(const core::FrameBuffer& frame) {
  frameToRgba(frame, rgba_.data());
  marovel_canvas_put(reinterpret_cast<const std::uint8_t*>(rgba_.data()));
  marovel_canvas_wait_frame();
}

bool CanvasPresenter::pumpMessages(bool& escapePressed) {
  const int events = marovel_page_take_events();
  // Escape posts the quit message and the same drain takes it, as in the window.
  if (events & kEventEscape) escapePressed = true;
  return (events & (kEventEscape | kEventQuit)) != 0;
}

void CanvasPresenter::done() { marovel_page_ended(); }

void CanvasPresenter::showFailure(const char* caption, const char* text) {
  std::fprintf(stderr, "%s %s\n", caption, text);
  marovel_page_failure(caption, text);
}

}  // namespace marovel::web
