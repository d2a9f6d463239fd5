// Quitting during the start-up: Escape, the close button or a termination signal taken while the
// loading bar runs or during the black pause ends the run at the end of that loading step, or
// within one 20 ms slice of the pause, without playing the music.
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/virtual_clock.hpp"
#include "show/loading.hpp"
#include "show/main_loop.hpp"
#include "show/startup.hpp"
#include "show/timeline_fixture.hpp"

namespace marovel::show {
namespace {

using testing::Drain;
using testing::TimelineRig;

// The real start-up (the assets are missing here, so the loaders pad with zeros).
struct StartupRig : TimelineRig {
  StartupRig() {
    staticInitialise(*p);
    allocateScreenFrame(*p);
  }
};

struct LoadingQuitCase {
  const char* name;
  int step;       // the loading step (1..29) in which the event arrives
  Drain event;    // what the drain after that step takes
  int quitDrain;  // for Escape alone: the later drain (counted from 1) that takes the quit message
};

class QuitWhileLoading : public ::testing::TestWithParam<LoadingQuitCase> {};

TEST_P(QuitWhileLoading, StopsAfterTheStepItArrivesInAndNeverStartsTheMusic) {
  const LoadingQuitCase& c = GetParam();
  StartupRig rig;
  // One drain follows every loading step; the event comes in while step c.step runs.
  rig.presenter.drains.assign(static_cast<std::size_t>(c.step - 1), Drain{});
  rig.presenter.drains.push_back(c.event);
  for (int i = 1; i < c.quitDrain; ++i) rig.presenter.drains.push_back(Drain{});
  if (c.quitDrain > 0) rig.presenter.drains.push_back(Drain{false, true});

  EXPECT_EQ(runPresentation(*rig.p), 0);
  // Only the bar frames of the steps that ran; no black frame, no scene.
  EXPECT_EQ(rig.presenter.blits, static_cast<std::uint64_t>(c.step));
  EXPECT_EQ(rig.p->loadingPercent, 3u * static_cast<std::uint32_t>(c.step));
  EXPECT_EQ(testing::sceneLog(), "");
  EXPECT_EQ(rig.music.inits, 0);
  EXPECT_EQ(rig.music.plays, 0);
  EXPECT_EQ(rig.music.stops, 1);
  EXPECT_TRUE(rig.presenter.doneCalled);
  EXPECT_EQ(rig.counter.value, 0u);  // no pause was slept
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuitWhileLoading,
    ::testing::Values(LoadingQuitCase{"CloseButtonAtTheFirstBar", 1, Drain{false, true}, 0},
                      LoadingQuitCase{"SignalDuringTheSphereMaps", 17, Drain{false, true}, 0},
                      LoadingQuitCase{"EscapeDuringTheSwarms", 13, Drain{true, true}, 0},
                      LoadingQuitCase{"EscapeAtTheLastStep", 29, Drain{true, true}, 0},
                      // Escape whose quit message comes a few drains later: the loading stops at once and the
                      // main loop neither draws nor presents until the quit message arrives.
                      LoadingQuitCase{"EscapeAloneThenTheQuitMessage", 5, Drain{true, false}, 3}),
    [](const ::testing::TestParamInfo<LoadingQuitCase>& info) { return info.param.name; });

// A presenter whose quit message arrives at a given moment of the virtual counter: the first
// drain at or after that moment takes it.
class TimedQuitPresenter : public testing::ScriptedPresenter {
 public:
  TimedQuitPresenter(const headless::VirtualCounter& counter, std::uint32_t quitAt, bool escape)
      : counter_(counter), quitAt_(quitAt), escape_(escape) {}
  bool pumpMessages(bool& escapePressed) override {
    ++pumps;
    if (counter_.value < quitAt_) return false;
    if (escape_) escapePressed = true;
    return true;
  }
  std::uint32_t pausedAt = 0;  // the counter when the black frame was presented
  void blit(const core::FrameBuffer& frame) override {
    ScriptedPresenter::blit(frame);
    pausedAt = counter_.value;
  }

 private:
  const headless::VirtualCounter& counter_;
  std::uint32_t quitAt_;
  bool escape_;
};

struct PauseQuitCase {
  const char* name;
  std::uint32_t afterMs;  // when the event arrives, counted from the start of the pause
  bool escape;
};

class QuitDuringThePause : public ::testing::TestWithParam<PauseQuitCase> {};

TEST_P(QuitDuringThePause, IsTakenWithinOneSliceAndTheMusicNeverPlays) {
  const PauseQuitCase& c = GetParam();
  StartupRig rig;
  constexpr std::uint32_t kStart = 10000;  // the counter when the start-up begins
  rig.counter.value = kStart;
  TimedQuitPresenter presenter(rig.counter, kStart + c.afterMs, c.escape);
  rig.p->presenter = &presenter;

  EXPECT_EQ(runPresentation(*rig.p), 0);
  EXPECT_EQ(presenter.blits, static_cast<std::uint64_t>(kLoadingSteps + 1));  // bars, black frame
  EXPECT_EQ(presenter.pausedAt, kStart);
  // The pause ran only until the first drain after the event: at most one slice, well under 0.3 s.
  const std::uint32_t taken = rig.counter.value - (kStart + c.afterMs);
  EXPECT_LE(taken, kPauseSliceMs);
  EXPECT_LE(taken, 300u);
  EXPECT_LT(rig.counter.value - kStart, kBlackPauseMs);
  EXPECT_EQ(rig.music.inits, 1);
  EXPECT_EQ(rig.music.plays, 0);
  EXPECT_EQ(rig.music.stops, 1);
  EXPECT_TRUE(presenter.doneCalled);
  EXPECT_EQ(rig.p->escapePressed, c.escape);
  EXPECT_EQ(testing::sceneLog(), "");
}

INSTANTIATE_TEST_SUITE_P(Table, QuitDuringThePause,
                         ::testing::Values(PauseQuitCase{"RightAtTheBlackFrame", 1, false},
                                           PauseQuitCase{"EscapeMidway", 733, true},
                                           PauseQuitCase{"SignalNearTheEnd", 1479, false}),
                         [](const ::testing::TestParamInfo<PauseQuitCase>& info) { return info.param.name; });

}  // namespace
}  // namespace marovel::show
