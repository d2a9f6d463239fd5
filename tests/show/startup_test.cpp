// Start-up: the depth words, the 29 loading-bar frames, the loading schedule and the scenes'
// set-up and start, scene C's tables, the final steps and the music failures.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "show/loading.hpp"
#include "show/main_loop.hpp"
#include "show/startup.hpp"
#include "show/timeline_fixture.hpp"

namespace marovel::show {
namespace {

using testing::TimelineRig;

struct DepthCase {
  std::vector<std::string> args;
  int depth;
};

class DepthWords : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DepthWords, OnlyASingleExactWordForcesADepth) {
  EXPECT_EQ(chooseDisplayDepth(GetParam().args), GetParam().depth);
}

INSTANTIATE_TEST_SUITE_P(Table, DepthWords,
                         ::testing::Values(DepthCase{{}, 0}, DepthCase{{"/32"}, 32}, DepthCase{{"/24"}, 24},
                                           DepthCase{{"/16"}, 16}, DepthCase{{"/8"}, 0},
                                           DepthCase{{"/16 "}, 0}, DepthCase{{"16"}, 0},
                                           DepthCase{{"/32", "/16"}, 0}, DepthCase{{"/32", "x"}, 0}),
                         [](const ::testing::TestParamInfo<DepthCase>& info) {
                           return "case" + std::to_string(info.index) + "_depth" +
                                  std::to_string(info.param.depth);
                         });

// The fill widths of the 29 bar frames: percent * 640 div 100 at 0, 3, ... 84 percent.
constexpr std::array<std::uint32_t, kLoadingSteps> kFillWidths = {
    0,   19,  38,  57,  76,  96,  115, 134, 153, 172, 192, 211, 230, 249, 268,
    288, 307, 326, 345, 364, 384, 403, 422, 441, 460, 480, 499, 518, 537};

// The bar frame expected for one fill width, pixel for pixel.
std::uint32_t expectedBarPixel(int x, int y, std::uint32_t fill) {
  const bool lines = y == 230 || y == 250;
  const bool inside = y >= 230 && y <= 250;
  const bool white = lines || (inside && (x == 639 || static_cast<std::uint32_t>(x) < fill));
  return white ? 0xFFFFFFFFu : 0u;
}

void expectBarFrame(const std::vector<std::uint32_t>& frame, int step) {
  int wrong = 0;
  for (int y = 0; y < core::kFrameHeight; ++y)
    for (int x = 0; x < core::kFrameWidth; ++x)
      if (frame[y * core::kFrameWidth + x] != expectedBarPixel(x, y, kFillWidths[step])) ++wrong;
  EXPECT_EQ(wrong, 0) << "bar frame " << step;
}

TEST(LoadingBar, TwentyNineFramesPixelForPixel) {
  TimelineRig rig;
  rig.p->screenFrame = std::make_unique<core::FrameBuffer>();
  core::fillPixels(rig.p->screenFrame->pixels, core::kFramePixels, 0x12345678);  // cleared by every call
  rig.presenter.keepFrames = true;
  for (int i = 0; i < kLoadingSteps; ++i) showLoadingProgress(*rig.p);
  ASSERT_EQ(rig.presenter.frames.size(), static_cast<std::size_t>(kLoadingSteps));
  for (int i = 0; i < kLoadingSteps; ++i) expectBarFrame(rig.presenter.frames[i], i);
  EXPECT_EQ(rig.p->loadingPercent, 87u);
}

TEST(SceneCTables, ShapesAndThirtyRingsAtTheirDepths) {
  TimelineRig rig;
  scenes::fillSceneCTables(rig.p->scenes.c);
  EXPECT_EQ(rig.p->scenes.c.ringCounter, 30);
  for (int i = 1; i <= scenes::kRingCount; ++i)
    EXPECT_EQ(rig.p->scenes.c.ringList[i - 1].depth, 200 * i - 200);
  EXPECT_EQ(rig.p->scenes.c.circleShape[1].x, 707);
  EXPECT_EQ(rig.p->scenes.c.circleShape[7].x, -707);
  EXPECT_EQ(rig.p->scenes.c.circleShape[7].y, 707);
  EXPECT_EQ(rig.p->scenes.c.squareShape[5].x, -1000);
  EXPECT_EQ(rig.p->scenes.c.squareShape[5].y, -1000);
  EXPECT_EQ(rig.p->scenes.c.starShape[4].y, -2000);
  EXPECT_EQ(rig.p->scenes.c.starShape[8].x, 0);
  EXPECT_EQ(rig.p->scenes.c.starShape[8].y, 0);
}

// A rig that runs the real start-up (the assets are missing here, so the loaders pad with zeros).
struct StartupRig : TimelineRig {
  StartupRig() {
    staticInitialise(*p);
    allocateScreenFrame(*p);
  }
};

int runPresentationStartup(StartupRig& rig) {
  mountPresentationArchive(*rig.p);
  return finishStartup(*rig.p);
}

// One line of the loading schedule: its step, the scene whose data it loads ('-' for the shared
// parts) and what it loads.
struct ScheduleLine {
  int step;
  char scene;
  std::string what;
};

// The loading order: the warnings about missing or broken files come out in this order, and the
// random generator is seeded by scene G's flares (303) before scene A's sprites (202).
const std::vector<ScheduleLine> kLoadingOrder = {
    {2, '-', "the ShadeTable; tarem._3d, drawn by no scene"},
    {3, 'D', "tk1._3d"},
    {4, 'D', "tk2._3d"},
    {5, 'D', "tk3._3d"},
    {6, 'D', "tk4._3d"},
    {7, 'D', "tk5._3d"},
    {8, 'D', "tk6._3d"},
    {9, 'D', "tk7._3d"},
    {10, 'D', "tk1._3d again, as the morph result"},
    {11, 'G', "back01.tga, clouds.tga, greets.tga"},
    {12, 'G', "radioact.s3d, the twisted emblem"},
    {13, 'G', "flare128.tga and the flare swarm, seeded with 303"},
    {14, 'A', "the sprite swarm, seeded with 202"},
    {15, 'F', "virtua.s3d, virtua.key"},
    {16, 'B', "tarem2.s3d, tarem2.key"},
    {17, 'E', "sphereb.tga and its warp maps"},
    {18, 'E', "the lattice, its camera and the depth buffer"},
    {19, '-', "the remaining buffers"},
    {20, '-', "moo.dat, the status animation"},
    {20, 'A', "fm1gb.raw"},
    {20, 'D', "the object's starting scale"},
    {21, 'A', "mrvl1gb.raw"},
    {22, 'C', "hatter3.32"},
    {23, 'F', "bumpmap.raw"},
    {24, 'F', "bumptex.raw"},
    {25, 'A', "lapp.raw"},
    {26, '-', "flare1.raw"},
    {27, '-', "flare2.raw"},
    {28, '-', "flare3.raw"},
    {29, 'B', "marovel2.32"},
};

TEST(LoadingSchedule, TheScenesPartsRunInTheFixedOrder) {
  const scenes::SceneEntryPoints entries;
  const std::vector<LoadingLine> schedule = loadingSchedule(entries);
  ASSERT_EQ(schedule.size(), kLoadingOrder.size());
  for (std::size_t i = 0; i < schedule.size(); ++i) {
    const LoadingLine& line = schedule[i];
    const ScheduleLine& want = kLoadingOrder[i];
    EXPECT_EQ(line.step, want.step) << i;
    EXPECT_EQ(line.scene ? scenes::sceneLetter(*line.scene) : '-', want.scene) << i;
    EXPECT_EQ(line.what, want.what) << i;
    EXPECT_NE(line.run, nullptr) << i;
  }
}

// What the stand-in hooks saw when they ran: the bar frames shown so far and the music's calls.
struct HookCall {
  char hook;  // 'l' a loading part, 's' a set-up, 'p' a start
  std::uint64_t blits;
  int inits, plays;
};
std::vector<HookCall>& hookCalls() {
  static std::vector<HookCall> calls;
  return calls;
}
StartupRig* gHookRig = nullptr;
void noteHook(char hook) {
  hookCalls().push_back({hook, gHookRig->presenter.blits, gHookRig->music.inits, gHookRig->music.plays});
}

TEST(SceneEntries, LoadingPartsSetUpAndStartRunThroughTheSceneTable) {
  StartupRig rig;
  gHookRig = &rig;
  hookCalls().clear();
  // Scene F gets two parts of its own, at the first and the last step, a set-up and a start.
  static constexpr scenes::LoadPart kParts[] = {{1, "first", [](scenes::Presentation&) { noteHook('l'); }},
                                                {29, "last", [](scenes::Presentation&) { noteHook('l'); }}};
  scenes::SceneEntry& f = rig.p->sceneEntries.entry(scenes::SceneId::kF);
  f.loads = kParts;
  f.setUp = [](scenes::Presentation&) { noteHook('s'); };
  f.start = [](scenes::Presentation&) { noteHook('p'); };

  ASSERT_EQ(runPresentationStartup(rig), 0);
  gHookRig = nullptr;
  // Each part runs before its step's bar frame; the set-up after the last bar, before the music is
  // opened; the start once it plays. Still one bar frame per step, then the black frame.
  const std::vector<HookCall>& calls = hookCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].hook, 'l');
  EXPECT_EQ(calls[0].blits, 0u);
  EXPECT_EQ(calls[1].hook, 'l');
  EXPECT_EQ(calls[1].blits, static_cast<std::uint64_t>(kLoadingSteps - 1));
  EXPECT_EQ(calls[2].hook, 's');
  EXPECT_EQ(calls[2].blits, static_cast<std::uint64_t>(kLoadingSteps));
  EXPECT_EQ(calls[2].inits, 0);
  EXPECT_EQ(calls[3].hook, 'p');
  EXPECT_EQ(calls[3].plays, 1);
  EXPECT_EQ(rig.presenter.blits, static_cast<std::uint64_t>(kLoadingSteps + 1));
  // The other scenes were loaded and set up as usual.
  EXPECT_EQ(rig.p->scenes.c.ringCounter, 30);
  EXPECT_TRUE(rig.p->scenes.e.sceneEDepth);
}

TEST(Startup, LoadsWithTheBarPausesOnBlackThenPlaysAndStartsTheClock) {
  StartupRig rig;
  rig.presenter.keepFrames = true;
  rig.counter.value = 5000;
  ASSERT_EQ(runPresentationStartup(rig), 0);
  ASSERT_EQ(rig.presenter.frames.size(), static_cast<std::size_t>(kLoadingSteps + 1));
  for (int i = 0; i < kLoadingSteps; ++i) expectBarFrame(rig.presenter.frames[i], i);
  const std::vector<std::uint32_t>& black = rig.presenter.frames.back();
  EXPECT_TRUE(std::all_of(black.begin(), black.end(), [](std::uint32_t v) { return v == 0; }));
  EXPECT_EQ(rig.counter.value, 6500u);  // the 1.5 s pause
  EXPECT_EQ(rig.music.surveys, 1);
  EXPECT_EQ(rig.music.inits, 1);
  EXPECT_EQ(rig.music.plays, 1);
  EXPECT_TRUE(rig.p->scenes.d.sceneDStartPending);
  EXPECT_EQ(rig.p->scenes.d.sceneDScale, 0.01f);
  EXPECT_EQ(rig.p->scenes.c.ringCounter, 30);
  // Every buffer exists and workFrame starts black.
  ASSERT_TRUE(rig.p->workFrame && rig.p->fadeFrame && rig.p->spareFrame);
  ASSERT_TRUE(rig.p->bytePlane1 && rig.p->bytePlane2 && rig.p->bytePlane3);
  EXPECT_TRUE(std::all_of(rig.p->workFrame->pixels, rig.p->workFrame->pixels + core::kFramePixels,
                          [](std::uint32_t v) { return v == 0; }));
  // The clock counts from playMusic: 40 ms later sceneTime is 2.
  rig.counter.value += 40;
  rig.music.position = headless::makePosition(2, 0);
  EXPECT_EQ(runMainLoopPass(*rig.p), PassOutcome::kPresented);
  EXPECT_EQ(rig.p->sceneTime, 2u);
}

TEST(Startup, MusicFailureShowsItsTextAndEndsWithCode1BeforePlaying) {
  for (const char* text : {"BASS initialization error!", "BASS can't music load file."}) {
    StartupRig rig;
    rig.music.failInit = true;
    rig.music.failMessage = text;
    EXPECT_EQ(runPresentation(*rig.p), kFailureExitCode);
    ASSERT_EQ(rig.presenter.failures.size(), 1u);
    EXPECT_EQ(rig.presenter.failures[0], std::string("Error|") + text);
    EXPECT_EQ(rig.music.plays, 0);
    EXPECT_EQ(rig.presenter.blits, static_cast<std::uint64_t>(kLoadingSteps));
  }
}

TEST(Startup, WholeRunEndsThroughTheQuitPathWithCode0) {
  StartupRig rig;
  std::uint32_t reads = 0;
  rig.music.script = [&] { return headless::makePosition(reads++ / 4, 0); };  // 4 passes per order
  EXPECT_EQ(runPresentation(*rig.p), 0);
  EXPECT_EQ(rig.music.stops, 1);
  EXPECT_TRUE(rig.presenter.doneCalled);
  EXPECT_EQ(rig.presenter.blits, static_cast<std::uint64_t>(kLoadingSteps + 1 + 32 * 4));
  EXPECT_EQ(testing::sceneLog().size(), 32u * 4 + 12 * 4);  // overlays after scenes A and C
}

}  // namespace
}  // namespace marovel::show
