// sdl_presenter.hpp: the window and the presenter on SDL2, and the event pump.
// The window is titled "marovel:54 - cold!gearwheelz", resizable, and shows the 640x480 frame
// scaled to fit with its aspect kept (letterboxed); the cursor is hidden over it. At depth 16 the
// picture is quantised to 5-6-5 bits before it is shown; at 24 and 32 it is shown unchanged.
//
// The picture is laid out for the size the window really has, checked after the window is made
// and whenever its size changes. SDL's own idea of the size can be wrong: a fullscreen request that
// no window manager carries out leaves the window at its size while SDL believes it covers the
// desktop. The presenter then takes back the request and tells SDL the size the window has.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/frame_buffer.hpp"
#include "core/seams.hpp"
#include "platform/sdl/failure_box.hpp"
#include "platform/sdl/quit_requests.hpp"
#include "platform/sdl/window_probe.hpp"

struct SDL_Renderer;
struct SDL_Texture;

namespace marovel::sdl {

inline constexpr const char* kFailureCaption = "Jajaj!...";
inline constexpr const char* kRegisterFailure = "FAIL: RegisterClass().";
inline constexpr const char* kCreateWindowFailure = "FAIL: CreateWindowEx().";

struct DisplayOptions {
  int depth = 0;            // 32, 24, 16, or 0 for the desktop's depth
  bool fullscreen = false;  // desktop fullscreen
  int windowScale = 0;      // initial size N*640 x N*480; 0 picks 2 where the desktop has room
  bool vsync = true;        // wait for the display's refresh on every blit
  const std::uint32_t* iconPixels = nullptr;  // the window's icon, 0xAARRGGBB, or none
  int iconSize = 0;                           // its width and height
};

// Where the picture goes inside an output of w x h pixels: the largest 4:3 rectangle, centred.
struct PictureRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PictureRect&) const = default;
};
PictureRect layoutPicture(int outputW, int outputH);

// Quantises a 32-bit pixel to 5-6-5 bits and widens it back (the top bits repeat into the low ones).
std::uint32_t quantise565(std::uint32_t pixel);

class SdlPresenter final : public core::Presenter {
 public:
  // createDisplay: initialises SDL's video, creates the window and the renderer and resolves the
  // depth. On failure shows "FAIL: RegisterClass()." (video cannot start) or "FAIL:
  // CreateWindowEx()." (no window or renderer), with SDL's reason on stderr, and returns nothing.
  // probe: the window system's answers; the real ones when null (it must outlive the presenter).
  static std::unique_ptr<SdlPresenter> create(const DisplayOptions& options, WindowProbe* probe = nullptr);
  ~SdlPresenter() override;

  void blit(const core::FrameBuffer& frame) override;
  bool pumpMessages(bool& escapePressed) override;
  void done() override;
  void showFailure(const char* caption, const char* text) override;

  // The depth the picture is shown at (the desktop's when 0 was asked for).
  int depth() const { return depth_; }
  // Where the picture is drawn, in the window's pixels.
  PictureRect picture() const { return picture_; }
  // Called when F12 is pressed with the last frame as it was shown (quantised at depth 16), if
  // any (optional).
  std::function<void(const core::FrameBuffer&)> onScreenshot;

 private:
  SdlPresenter() = default;
  // Lays the picture out for the window's real size, first bringing SDL's idea of the size back
  // to it when a fullscreen request was not carried out.
  void relayout();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  WindowProbe ownProbe_;
  WindowProbe* probe_ = &ownProbe_;
  PictureRect picture_;
  int depth_ = 32;
  bool videoStarted_ = false;
  bool quitPosted_ = false;                       // Escape posted the quit message; the drain takes it next
  std::unique_ptr<QuitRequests> quitRequests_;    // a hang-up (or the console's Ctrl+C) while the window is up
  const core::FrameBuffer* lastFrame_ = nullptr;  // what is on screen: the frame or its 5-6-5 form
  std::unique_ptr<core::FrameBuffer> quantised_;  // the 5-6-5 picture, allocated once at depth 16
};

}  // namespace marovel::sdl
