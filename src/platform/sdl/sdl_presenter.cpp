// sdl_presenter.cpp: window, renderer, streaming texture, event pump and failure boxes on SDL2.
#include "platform/sdl/sdl_presenter.hpp"

#include <SDL.h>

#include <cstdio>

namespace marovel::sdl {

namespace {

constexpr int kFrameW = core::kFrameWidth;
constexpr int kFrameH = core::kFrameHeight;
constexpr int kDefaultScale = 2;
constexpr int kDesktopMargin = 64;  // room left for panels and borders when picking the scale

// SDL's default depth word for a desktop format: 24 for 8-8-8 colour, 16 for 5-6-5 and so on.
int desktopDepth() {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 32;
  const int bits = SDL_BITSPERPIXEL(mode.format);
  return bits > 0 ? bits : 32;
}

int pickScale(int asked) {
  if (asked > 0) return asked;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 1;
  const bool room = mode.w >= kDefaultScale * kFrameW + kDesktopMargin &&
                    mode.h >= kDefaultScale * kFrameH + kDesktopMargin;
  return room ? kDefaultScale : 1;
}

// Widens a field of `bits` bits to 8 by repeating its top bits into the low ones.
constexpr std::uint32_t widen(std::uint32_t v, int bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8)); }

}  // namespace

std::uint32_t quantise565(std::uint32_t pixel) {
  const std::uint32_t r = (pixel >> 19) & 0x1Fu;
  const std::uint32_t g = (pixel >> 10) & 0x3Fu;
  const std::uint32_t b = (pixel >> 3) & 0x1Fu;
  return (pixel & 0xFF000000u) | (widen(r, 5) << 16) | (widen(g, 6) << 8) | widen(b, 5);
}

PictureRect layoutPicture(int outputW, int outputH) {
  if (outputW <= 0 || outputH <= 0) return {};
  PictureRect r;
  // The narrower side decides: width over 640 against height over 480, compared without division.
  if (std::int64_t{outputW} * kFrameH <= std::int64_t{outputH} * kFrameW) {
    r.w = outputW;
    r.h = static_cast<int>(std::int64_t{outputW} * kFrameH / kFrameW);
  } else {
    r.h = outputH;
    r.w = static_cast<int>(std::int64_t{outputH} * kFrameW / kFrameH);
  }
  r.x = (outputW - r.w) / 2;
  r.y = (outputH - r.h) / 2;
  return r;
}

std::unique_ptr<SdlPresenter> SdlPresenter::create(const DisplayOptions& options, WindowProbe* probe) {
  std::unique_ptr<SdlPresenter> p(new SdlPresenter());
  if (probe != nullptr) p->probe_ = probe;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "marovel: SDL video: %s\n", SDL_GetError());
    showFailureMessage(kFailureCaption, kRegisterFailure);
    return nullptr;
  }
  p->videoStarted_ = true;
  p->quitRequests_ = std::make_unique<QuitRequests>();

  const int scale = pickScale(options.windowScale);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  p->window_ = SDL_CreateWindow(core::kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                scale * kFrameW, scale * kFrameH, flags);
  if (p->window_ != nullptr && options.iconPixels != nullptr && options.iconSize > 0) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(options.iconPixels),
                                                           options.iconSize, options.iconSize, 32,
                                                           options.iconSize * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon != nullptr) {
      SDL_SetWindowIcon(p->window_, icon);
      SDL_FreeSurface(icon);
    }
  }
  if (p->window_ != nullptr) {
    const Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    p->renderer_ = SDL_CreateRenderer(p->window_, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (p->renderer_ == nullptr)
      p->renderer_ = SDL_CreateRenderer(p->window_, -1, SDL_RENDERER_SOFTWARE | vsync);
  }
  if (p->renderer_ != nullptr) {
    // The top byte of a pixel is the spare byte; an 8-8-8 format with an unused top byte ignores it.
    p->texture_ = SDL_CreateTexture(p->renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    kFrameW, kFrameH);
  }
  if (p->texture_ == nullptr) {
    std::fprintf(stderr, "marovel: SDL window: %s\n", SDL_GetError());
    showFailureMessage(kFailureCaption, kCreateWindowFailure);
    return nullptr;
  }
  SDL_SetTextureScaleMode(p->texture_, SDL_ScaleModeLinear);
  SDL_ShowCursor(SDL_DISABLE);
  SDL_RaiseWindow(p->window_);

  // What the fullscreen switch did is known now: SDL has taken the window's first events.
  SDL_PumpEvents();
  p->relayout();

  p->depth_ = options.depth != 0 ? options.depth : desktopDepth();
  if (p->depth_ == 16) p->quantised_ = std::make_unique<core::FrameBuffer>();

  // Clear the whole window, bars included, before the first frame arrives.
  SDL_SetRenderDrawColor(p->renderer_, 0, 0, 0, 255);
  SDL_RenderClear(p->renderer_);
  SDL_RenderPresent(p->renderer_);
  return p;
}

SdlPresenter::~SdlPresenter() { done(); }

void SdlPresenter::blit(const core::FrameBuffer& frame) {
  lastFrame_ = &frame;
  if (quantised_) {
    for (std::size_t i = 0; i < core::kFramePixels; ++i) quantised_->pixels[i] = quantise565(frame.pixels[i]);
    lastFrame_ = quantised_.get();
  }
  if (texture_ == nullptr) return;
  SDL_UpdateTexture(texture_, nullptr, lastFrame_->pixels, static_cast<int>(core::kRowBytes));
  // Nearest sampling at whole-number scales keeps pixels crisp; other scales are smoothed.
  const bool whole = picture_.w > 0 && picture_.w % kFrameW == 0;
  SDL_SetTextureScaleMode(texture_, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  SDL_RenderClear(renderer_);
  const SDL_Rect to{picture_.x, picture_.y, picture_.w, picture_.h};
  SDL_RenderCopy(renderer_, texture_, nullptr, &to);
  SDL_RenderPresent(renderer_);
}

bool SdlPresenter::pumpMessages(bool& escapePressed) {
  SDL_Event event;
  for (;;) {
    // Escape posts the quit message; the same drain takes it next, before anything is drawn.
    if (quitPosted_) {
      quitPosted_ = false;
      return true;
    }
    if (quitRequests_ && quitRequests_->take()) return true;
    if (SDL_PollEvent(&event) == 0) return false;
    // The quit message also comes from the window's close button and from SIGINT or SIGTERM
    // (SDL turns both into it); a hang-up is held by quitRequests_ above. Whatever follows stays
    // queued.
    if (event.type == SDL_QUIT) return true;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      relayout();
      continue;
    }
    if (event.type != SDL_KEYDOWN) continue;
    const SDL_Keycode key = event.key.keysym.sym;
    if (key == SDLK_ESCAPE) {
      escapePressed = true;
      quitPosted_ = true;
    } else if (key == SDLK_F12 && onScreenshot && lastFrame_ != nullptr) {
      onScreenshot(*lastFrame_);
    }
  }
}

void SdlPresenter::relayout() {
  if (window_ == nullptr || renderer_ == nullptr) return;
  int sdlW = 0, sdlH = 0;
  SDL_GetWindowSize(window_, &sdlW, &sdlH);
  int realW = sdlW, realH = sdlH;
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  if (fullscreen && probe_->realSize(window_, realW, realH) && (realW != sdlW || realH != sdlH) &&
      !probe_->fullscreenHonoured(window_)) {
    // Nobody carried the fullscreen request out, and nobody will: the window kept its size while
    // SDL believes it covers the desktop, and the renderer would lay the picture out for a surface
    // that is not on screen. Take the request back and tell SDL the size the window has.
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, realW, realH);
  }
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  picture_ = layoutPicture(outW, outH);
}

void SdlPresenter::done() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  videoStarted_ = false;
  quitRequests_.reset();
}

void SdlPresenter::showFailure(const char* caption, const char* text) {
  SdlFailureBox box(window_);
  showFailureMessage(caption, text, box);
}

}  // namespace marovel::sdl
