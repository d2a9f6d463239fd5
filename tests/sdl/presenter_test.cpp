// The SDL presenter on the dummy video driver: window creation, the depth it shows at, the
// 5-6-5 quantisation, and the event pump's Escape, quit and other keys.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "core/frame_buffer.hpp"
#include "platform/sdl/sdl_presenter.hpp"

namespace marovel::sdl {
namespace {

TEST(Quantise565, KeepsTheTopBitsAndWidensThemBack) {
  EXPECT_EQ(quantise565(0x00FFFFFF), 0x00FFFFFFu);
  EXPECT_EQ(quantise565(0x00000000), 0x00000000u);
  EXPECT_EQ(quantise565(0x00070307), 0x00000000u);  // below one step in every channel
  EXPECT_EQ(quantise565(0x00080408), 0x00080408u);  // exactly one step in every channel
  // Red 0x84 -> 5 bits 10000 -> 0x84; green 0x85 -> 6 bits 100001 -> 0x86; blue 0x7F -> 01111 -> 0x7B.
  EXPECT_EQ(quantise565(0x0084857F), 0x0084867Bu);
  EXPECT_EQ(quantise565(0xAB000000) >> 24, 0xABu);  // the spare byte passes through
}

class DummyDisplay : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
};

struct DepthCase {
  int asked;
  int shown;  // 0: the desktop's depth
};

class DepthShown : public DummyDisplay, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DepthShown, GivenDepthsPassThroughAndZeroTakesTheDesktops) {
  DisplayOptions options;
  options.depth = GetParam().asked;
  options.windowScale = 1;
  std::unique_ptr<SdlPresenter> p = SdlPresenter::create(options);
  ASSERT_TRUE(p);
  if (GetParam().shown != 0) {
    EXPECT_EQ(p->depth(), GetParam().shown);
  } else {
    SDL_DisplayMode mode;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
    EXPECT_EQ(p->depth(), static_cast<int>(SDL_BITSPERPIXEL(mode.format)));
  }
  auto frame = std::make_unique<core::FrameBuffer>();
  core::fillPixels(frame->pixels, core::kFramePixels, 0x00123456);
  p->blit(*frame);  // no crash at any depth
  p->done();
}

INSTANTIATE_TEST_SUITE_P(Table, DepthShown,
                         ::testing::Values(DepthCase{32, 32}, DepthCase{24, 24}, DepthCase{16, 16},
                                           DepthCase{0, 0}),
                         [](const ::testing::TestParamInfo<DepthCase>& info) {
                           return "asked" + std::to_string(info.param.asked);
                         });

TEST_F(DummyDisplay, WindowHasItsTitleAndIsResizable) {
  std::unique_ptr<SdlPresenter> p = SdlPresenter::create(DisplayOptions{});
  ASSERT_TRUE(p);
  // The one window SDL knows about.
  bool found = false;
  for (Uint32 id = 1; id < 16 && !found; ++id) {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (w == nullptr) continue;
    found = true;
    EXPECT_STREQ(SDL_GetWindowTitle(w), "marovel:54 - cold!gearwheelz");
    EXPECT_NE(SDL_GetWindowFlags(w) & SDL_WINDOW_RESIZABLE, 0u);
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  p->done();
}

SDL_Event keyDown(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = key;
  return e;
}

TEST_F(DummyDisplay, EscapeSetsTheFlagAndTheSameDrainTakesTheQuitMessage) {
  std::unique_ptr<SdlPresenter> p = SdlPresenter::create(DisplayOptions{});
  ASSERT_TRUE(p);
  bool escape = false;
  EXPECT_FALSE(p->pumpMessages(escape));
  SDL_Event e = keyDown(SDLK_LEFT);  // no character: nothing happens
  SDL_PushEvent(&e);
  e = keyDown(SDLK_a);
  SDL_PushEvent(&e);
  EXPECT_FALSE(p->pumpMessages(escape));
  EXPECT_FALSE(escape);
  e = keyDown(SDLK_ESCAPE);
  SDL_PushEvent(&e);
  EXPECT_TRUE(p->pumpMessages(escape));
  EXPECT_TRUE(escape);
  p->done();
}

struct ShotCase {
  int depth;
  std::uint32_t saved;  // what F12 saves of a frame of 0x00ABCDEF
};

class F12Shot : public DummyDisplay, public ::testing::WithParamInterface<ShotCase> {};

// F12 saves the picture as it is on screen: at depth 16 its 5-6-5 form, every pixel.
TEST_P(F12Shot, HandsTheShownFrameToTheScreenshotHook) {
  DisplayOptions options;
  options.depth = GetParam().depth;
  std::unique_ptr<SdlPresenter> p = SdlPresenter::create(options);
  ASSERT_TRUE(p);
  int shots = 0;
  std::uint32_t firstPixel = 0;
  bool uniform = false;
  p->onScreenshot = [&](const core::FrameBuffer& frame) {
    ++shots;
    firstPixel = frame.pixels[0];
    uniform = std::all_of(frame.pixels, frame.pixels + core::kFramePixels,
                          [&](std::uint32_t v) { return v == firstPixel; });
  };
  bool escape = false;
  SDL_Event e = keyDown(SDLK_F12);
  SDL_PushEvent(&e);
  EXPECT_FALSE(p->pumpMessages(escape));
  EXPECT_EQ(shots, 0);  // nothing shown yet
  auto frame = std::make_unique<core::FrameBuffer>();
  core::fillPixels(frame->pixels, core::kFramePixels, 0x00ABCDEF);
  p->blit(*frame);
  SDL_PushEvent(&e);
  EXPECT_FALSE(p->pumpMessages(escape));
  EXPECT_EQ(shots, 1);
  EXPECT_EQ(firstPixel, GetParam().saved);
  EXPECT_TRUE(uniform);
  EXPECT_FALSE(escape);
  p->done();
}

INSTANTIATE_TEST_SUITE_P(Table, F12Shot,
                         ::testing::Values(ShotCase{32, 0x00ABCDEFu}, ShotCase{24, 0x00ABCDEFu},
                                           ShotCase{16, 0x00ADCFEFu}),
                         [](const ::testing::TestParamInfo<ShotCase>& info) {
                           return "depth" + std::to_string(info.param.depth);
                         });

TEST_F(DummyDisplay, ClosingTheWindowSendsTheQuitMessage) {
  std::unique_ptr<SdlPresenter> p = SdlPresenter::create(DisplayOptions{});
  ASSERT_TRUE(p);
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  bool escape = false;
  EXPECT_TRUE(p->pumpMessages(escape));
  EXPECT_FALSE(escape);
  p->done();
}

struct LayoutCase {
  int outputW, outputH;
  PictureRect picture;
};

class PictureLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PictureLayout, LargestFourByThreeRectangleCentred) {
  EXPECT_EQ(layoutPicture(GetParam().outputW, GetParam().outputH), GetParam().picture);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PictureLayout,
    ::testing::Values(LayoutCase{640, 480, {0, 0, 640, 480}}, LayoutCase{1280, 960, {0, 0, 1280, 960}},
                      LayoutCase{1920, 1080, {240, 0, 1440, 1080}},  // bars left and right
                      LayoutCase{1280, 1024, {0, 32, 1280, 960}},    // bars above and below
                      LayoutCase{1000, 600, {100, 0, 800, 600}},
                      LayoutCase{641, 481, {0, 0, 641, 480}},  // odd sizes round down
                      LayoutCase{3, 2, {0, 0, 2, 2}}, LayoutCase{0, 0, {}}, LayoutCase{-4, 300, {}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
      return std::to_string(info.param.outputW < 0 ? 0 : info.param.outputW) + "x" +
             std::to_string(info.param.outputH) + "_" + std::to_string(info.index);
    });

// The window system as a test wants it: a window of a given real size, with or without a window
// manager that carries out fullscreen requests.
class FakeWindow : public WindowProbe {
 public:
  int w = 0, h = 0;  // 0: the real size is what SDL believes
  bool manager = true;
  bool realSize(SDL_Window* window, int& outW, int& outH) override {
    if (w == 0) {
      SDL_GetWindowSize(window, &outW, &outH);
    } else {
      outW = w;
      outH = h;
    }
    return true;
  }
  bool fullscreenHonoured(SDL_Window*) override { return manager; }
};

SDL_Window* theWindow() {
  for (Uint32 id = 1; id < 64; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  return nullptr;
}

struct FullscreenCase {
  const char* name;
  bool fullscreen;
  int scale;
  bool manager;
  int realW, realH;  // 0: as SDL believes
  PictureRect picture;
  bool staysFullscreen;
};

class FullscreenLayout : public DummyDisplay, public ::testing::WithParamInterface<FullscreenCase> {};

// The dummy desktop is 1024x768. Without a window manager the window keeps the size it was made
// with while SDL believes it covers the desktop; the picture must fit the window it really is.
TEST_P(FullscreenLayout, ThePictureFitsTheWindowItReallyIs) {
  const FullscreenCase& c = GetParam();
  FakeWindow probe;
  probe.manager = c.manager;
  probe.w = c.realW;
  probe.h = c.realH;
  DisplayOptions options;
  options.fullscreen = c.fullscreen;
  options.windowScale = c.scale;
  std::unique_ptr<SdlPresenter> p = SdlPresenter::create(options, &probe);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->picture(), c.picture);
  SDL_Window* window = theWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0, c.staysFullscreen);
  auto frame = std::make_unique<core::FrameBuffer>();
  p->blit(*frame);
  p->done();
}

INSTANTIATE_TEST_SUITE_P(
    Table, FullscreenLayout,
    ::testing::Values(
        FullscreenCase{"Windowed", false, 1, true, 0, 0, {0, 0, 640, 480}, false},
        FullscreenCase{"WindowedAtScale2", false, 2, false, 0, 0, {0, 0, 1280, 960}, false},
        FullscreenCase{"FullscreenWithAManager", true, 1, true, 0, 0, {0, 0, 1024, 768}, true},
        FullscreenCase{"FullscreenWithoutAManager", true, 2, false, 1280, 960, {0, 0, 1280, 960}, false},
        FullscreenCase{
            "FullscreenWithoutAManagerWideWindow", true, 1, false, 900, 480, {130, 0, 640, 480}, false}),
    [](const ::testing::TestParamInfo<FullscreenCase>& info) { return info.param.name; });

TEST_F(DummyDisplay, ASizeChangeLaysThePictureOutAgain) {
  FakeWindow probe;
  probe.manager = false;
  probe.w = 1280;
  probe.h = 960;
  DisplayOptions options;
  options.fullscreen = true;
  options.windowScale = 2;
  std::unique_ptr<SdlPresenter> p = SdlPresenter::create(options, &probe);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->picture(), (PictureRect{0, 0, 1280, 960}));
  // The window is made 1000x600 from outside; SDL hears of it and the drain re-lays the picture.
  SDL_Window* window = theWindow();
  ASSERT_NE(window, nullptr);
  probe.w = 1000;
  probe.h = 600;
  SDL_SetWindowSize(window, 1000, 600);
  bool escape = false;
  EXPECT_FALSE(p->pumpMessages(escape));
  EXPECT_EQ(p->picture(), (PictureRect{100, 0, 800, 600}));
  auto frame = std::make_unique<core::FrameBuffer>();
  p->blit(*frame);
  p->done();
}

TEST(DisplayFailure, AVideoSystemThatCannotStartShowsTheRegisterText) {
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  ::testing::internal::CaptureStderr();
  std::unique_ptr<SdlPresenter> p = SdlPresenter::create(DisplayOptions{});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(p);
  EXPECT_NE(err.find("marovel: FAIL: RegisterClass().\n"), std::string::npos) << err;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace marovel::sdl
