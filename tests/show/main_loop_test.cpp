// The main loop's pass and scene schedule, driven by scripted positions and event drains.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "show/loading.hpp"
#include "show/main_loop.hpp"
#include "show/timeline_fixture.hpp"

namespace marovel::show {
namespace {

using headless::makePosition;
using testing::Drain;
using testing::sceneLog;
using testing::TimelineRig;

// One music position (order, row) and the schedule row scheduleRowFor should give for it.
struct RowCase {
  std::uint32_t order;
  std::uint32_t row;
  ScheduleRow expected;
};

class ScheduleTable : public ::testing::TestWithParam<RowCase> {};

// Each case is one position checked on its own, so a wrong boundary names the exact order and row
// in the failure message.
TEST_P(ScheduleTable, PicksTheFirstMatchingRow) {
  const RowCase c = GetParam();
  EXPECT_EQ(scheduleRowFor(c.order, c.row), c.expected) << "order " << c.order << " row " << c.row;
}

// The cases sit in pairs on both sides of each boundary. For example, order 12 row 7 is still the
// fade into C and row 8 is scene C. Order 31 switches to the end fade at row 38. Order 32 and
// anything beyond it, even 65535, quits.
INSTANTIATE_TEST_SUITE_P(
    Edges, ScheduleTable,
    ::testing::Values(RowCase{0, 0, ScheduleRow::kSceneA}, RowCase{7, 63, ScheduleRow::kSceneA},
                      RowCase{8, 0, ScheduleRow::kSceneB}, RowCase{11, 63, ScheduleRow::kSceneB},
                      RowCase{12, 0, ScheduleRow::kFadeIntoC}, RowCase{12, 7, ScheduleRow::kFadeIntoC},
                      RowCase{12, 8, ScheduleRow::kSceneC}, RowCase{15, 63, ScheduleRow::kSceneC},
                      RowCase{16, 0, ScheduleRow::kCopyIntoD}, RowCase{16, 1, ScheduleRow::kCopyIntoD},
                      RowCase{16, 2, ScheduleRow::kSceneD}, RowCase{19, 63, ScheduleRow::kSceneD},
                      RowCase{20, 7, ScheduleRow::kFadeIntoE}, RowCase{20, 8, ScheduleRow::kSceneE},
                      RowCase{24, 0, ScheduleRow::kFadeIntoF}, RowCase{27, 3, ScheduleRow::kSceneF},
                      RowCase{28, 7, ScheduleRow::kFadeIntoG}, RowCase{28, 8, ScheduleRow::kSceneG},
                      RowCase{31, 37, ScheduleRow::kSceneG}, RowCase{31, 38, ScheduleRow::kEndFade},
                      RowCase{31, 63, ScheduleRow::kEndFade}, RowCase{32, 0, ScheduleRow::kQuit},
                      RowCase{65535, 65535, ScheduleRow::kQuit}),
    [](const ::testing::TestParamInfo<RowCase>& info) {
      // Every order and row pair appears once in the table, so the generated test names stay
      // unique.
      return "order" + std::to_string(info.param.order) + "_row" + std::to_string(info.param.row);
    });

// The crossfade factor for rows 0 to 7 is 255 - 32 * row, so row 7 gives 31. The end-fade values
// at rows 38, 39 and 63 fit (row - 38) * 10, and the factor holds at 255 from row 64 on.
TEST(ScheduleFactors, CrossfadeRunsFrom255Down32PerRowAndEndFadeHoldsAt255) {
  const std::uint32_t expected[8] = {255, 223, 191, 159, 127, 95, 63, 31};
  for (std::uint32_t row = 0; row < 8; ++row) EXPECT_EQ(crossfadeFactor(row), expected[row]);
  EXPECT_EQ(endFadeFactor(38), 0u);
  EXPECT_EQ(endFadeFactor(39), 10u);
  EXPECT_EQ(endFadeFactor(63), 250u);
  EXPECT_EQ(endFadeFactor(64), 255u);  // a pattern longer than 64 rows
  EXPECT_EQ(endFadeFactor(200), 255u);
}

// A rig with every buffer allocated, as after loading.
struct LoopRig : TimelineRig {
  // Both steps are needed before any pass: the screen frame first, then the loading buffers, which
  // include the fadeFrame and workFrame that the tests inspect.
  LoopRig() {
    p->screenFrame = std::make_unique<core::FrameBuffer>();
    allocateLoadingBuffers(*p);
  }
  // Sets the scripted position and runs a single pass; the pass reads that position once.
  PassOutcome passAt(std::uint32_t order, std::uint32_t row) {
    music.position = makePosition(order, row);
    return runMainLoopPass(*p);
  }
  std::uint32_t screenBand(std::size_t i = 1234) const { return p->screenFrame->band()[i]; }
  // Checks only the band part of the frame, kBandPixels values from band(), not the whole picture.
  bool bandIs(const core::FrameBuffer& f, std::uint32_t colour) const {
    return std::all_of(f.band(), f.band() + core::kBandPixels, [&](std::uint32_t v) { return v == colour; });
  }
};

// The blend of one stored pixel over one current pixel, byte by byte.
std::uint32_t blendPixel(std::uint32_t stored, std::uint32_t current, std::uint32_t f) {
  // Walks the four bytes of the pixel, including the spare top byte.
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t s = (stored >> shift) & 0xFF, d = (current >> shift) & 0xFF;
    // Factor 0 returns the current byte unchanged (d * 256 >> 8 = d). Factor 255 with s = 0xFF and
    // d = 0 gives 254, so even row 0 is not an exact copy of the stored image.
    out |= (((s * f + d * (256 - f)) >> 8) & 0xFF) << shift;
  }
  return out;
}

// Row 63 of order 7 is the last position of scene A and draws its overlay ("o"). The next
// position, order 8 row 0, draws scene B straight away with no fade between.
TEST(MainLoop, Order7Row63ShowsSceneAWithOverlayAndOrder8Row0SceneBWithoutCrossfade) {
  LoopRig rig;
  EXPECT_EQ(rig.passAt(7, 63), PassOutcome::kPresented);
  EXPECT_EQ(sceneLog(), "Ao");
  EXPECT_TRUE(rig.bandIs(*rig.p->screenFrame, testing::kColourA));
  sceneLog().clear();
  EXPECT_EQ(rig.passAt(8, 0), PassOutcome::kPresented);
  EXPECT_EQ(sceneLog(), "B");
  EXPECT_TRUE(rig.bandIs(*rig.p->screenFrame, testing::kColourB));
  EXPECT_EQ(rig.presenter.blits, 2u);
}

// Rows 0 and 1 of order 12 copy the presented frame into fadeFrame before blending it over scene
// C. From row 2 on, the stored image stays fixed.
TEST(MainLoop, Order12CapturesOnRows0And1ThenKeepsTheStoredImage) {
  LoopRig rig;
  rig.passAt(11, 63);  // scene B presented
  rig.passAt(12, 0);   // captures B, draws C, blends at 255
  EXPECT_TRUE(rig.bandIs(*rig.p->fadeFrame, testing::kColourB));
  const std::uint32_t afterRow0 = blendPixel(testing::kColourB, testing::kColourC, 255);
  EXPECT_TRUE(rig.bandIs(*rig.p->screenFrame, afterRow0));

  // The first row-0 pass presented afterRow0, so the second row-0 pass stores that blended frame,
  // not scene B.
  rig.passAt(12, 0);  // a second pass of row 0 re-captures the presented frame
  EXPECT_TRUE(rig.bandIs(*rig.p->fadeFrame, afterRow0));
  rig.passAt(12, 1);
  // The row-1 pass stores what the second row-0 pass presented: afterRow0 blended over C at factor
  // 255.
  const std::uint32_t presentedBeforeRow1 = blendPixel(afterRow0, testing::kColourC, 255);
  EXPECT_TRUE(rig.bandIs(*rig.p->fadeFrame, presentedBeforeRow1));
  const std::uint32_t stored = presentedBeforeRow1;
  EXPECT_TRUE(rig.bandIs(*rig.p->screenFrame, blendPixel(stored, testing::kColourC, 223)));

  for (std::uint32_t row = 2; row < 8; ++row) {
    rig.passAt(12, row);
    EXPECT_TRUE(rig.bandIs(*rig.p->fadeFrame, stored)) << "row " << row;
    // Matches the crossfadeFactor table: row 2 gives 191 and row 7 gives 31.
    EXPECT_TRUE(rig.bandIs(*rig.p->screenFrame, blendPixel(stored, testing::kColourC, 255 - 32 * row)))
        << "row " << row;
  }
  sceneLog().clear();
  rig.passAt(12, 8);
  EXPECT_EQ(sceneLog(), "Co");
  EXPECT_TRUE(rig.bandIs(*rig.p->screenFrame, testing::kColourC));  // no blend from row 8
}

// Rows 0 and 1 of order 16 copy the last presented image into workFrame, unblended, before scene D
// draws.
TEST(MainLoop, Order16Rows0And1CopyTheLastImageIntoWorkFrameWithoutBlend) {
  LoopRig rig;
  rig.passAt(15, 63);  // scene C's last image
  sceneLog().clear();
  rig.passAt(16, 0);
  EXPECT_EQ(sceneLog(), "D");
  EXPECT_TRUE(rig.bandIs(*rig.p->workFrame, testing::kColourC));
  EXPECT_TRUE(rig.bandIs(*rig.p->screenFrame, testing::kColourD));
  // Row 1 copies again: now scene D's own image.
  rig.passAt(16, 1);
  EXPECT_TRUE(rig.bandIs(*rig.p->workFrame, testing::kColourD));
  // Row 2 only runs scene D: a mark in workFrame survives.
  rig.p->workFrame->band()[0] = 0x00ABCDEF;
  rig.passAt(16, 2);
  EXPECT_EQ(rig.p->workFrame->band()[0], 0x00ABCDEFu);
  EXPECT_TRUE(rig.bandIs(*rig.p->screenFrame, testing::kColourD));
}

TEST(MainLoop, Order31EndFadeClearsOnRows38And39AndBlendsTowardBlack) {
  LoopRig rig;
  // The store is prefilled with a colour that is not black, so that clearing it shows up.
  core::fillPixels(rig.p->fadeFrame->band(), core::kBandPixels, 0x00777777);
  rig.passAt(31, 37);
  EXPECT_TRUE(rig.bandIs(*rig.p->screenFrame, testing::kColourG));
  EXPECT_TRUE(rig.bandIs(*rig.p->fadeFrame, 0x00777777));  // row 37 leaves the store alone

  // Factor 0 leaves the current pixel unchanged, as blendPixel shows, so the cleared store has no
  // visible effect yet.
  rig.passAt(31, 38);  // clears the store, factor 0: no visible change
  EXPECT_TRUE(rig.bandIs(*rig.p->fadeFrame, 0));
  EXPECT_TRUE(rig.bandIs(*rig.p->screenFrame, testing::kColourG));

  rig.passAt(31, 39);
  EXPECT_TRUE(rig.bandIs(*rig.p->screenFrame, blendPixel(0, testing::kColourG, 10)));

  core::fillPixels(rig.p->fadeFrame->band(), core::kBandPixels, 0x00777777);
  // Row 40 neither clears nor refills the store, so the refilled grey is what gets blended, at
  // factor 20.
  rig.passAt(31, 40);  // no longer cleared
  EXPECT_TRUE(rig.bandIs(*rig.p->fadeFrame, 0x00777777));
  EXPECT_TRUE(rig.bandIs(*rig.p->screenFrame, blendPixel(0x00777777, testing::kColourG, 20)));
}

// The quit path stops the music once and closes the presenter before any scene draws or any frame
// is shown.
TEST(MainLoop, Order32RunsTheQuitPathBeforeDrawing) {
  LoopRig rig;
  EXPECT_EQ(rig.passAt(32, 0), PassOutcome::kQuit);
  EXPECT_EQ(sceneLog(), "");
  EXPECT_EQ(rig.presenter.blits, 0u);
  EXPECT_EQ(rig.music.stops, 1);
  EXPECT_TRUE(rig.presenter.doneCalled);
}

TEST(MainLoop, MainLoopEndsWithExitCode0WhenTheMusicPassesOrder31) {
  LoopRig rig;
  std::uint32_t pass = 0;
  // The first five reads return order 31, giving five presented passes. The sixth read returns
  // order 40, which takes the quit path, and runMainLoop returns 0.
  rig.music.script = [&] { return makePosition(pass++ < 5 ? 31 : 40, 0); };
  EXPECT_EQ(runMainLoop(*rig.p), 0);
  EXPECT_EQ(rig.presenter.blits, 5u);
  EXPECT_EQ(rig.music.stops, 1);
}

TEST(MainLoop, EscapeWithTheQuitMessageInTheSameDrainQuitsAtOnce) {
  LoopRig rig;
  // The first drain is empty, so the first pass draws. The second drain takes Escape and the quit
  // message together.
  rig.presenter.drains = {Drain{}, Drain{true, true}};
  rig.music.position = makePosition(3, 0);
  EXPECT_EQ(runMainLoopPass(*rig.p), PassOutcome::kPresented);
  EXPECT_EQ(runMainLoopPass(*rig.p), PassOutcome::kQuit);
  EXPECT_TRUE(rig.p->escapePressed);
  EXPECT_EQ(sceneLog(), "Ao");
  EXPECT_EQ(rig.presenter.blits, 1u);
  EXPECT_EQ(rig.music.stops, 1);
}

TEST(MainLoop, EscapeWithoutTheQuitMessageSkipsDrawingUntilTheQuitArrives) {
  LoopRig rig;
  // Escape alone makes passes skip drawing but not reading the position. The empty drain that
  // follows still skips, and the third drain's quit message ends the loop.
  rig.presenter.drains = {Drain{true, false}, Drain{}, Drain{false, true}};
  rig.music.position = makePosition(9, 4);
  EXPECT_EQ(runMainLoopPass(*rig.p), PassOutcome::kSkipped);
  EXPECT_EQ(rig.p->musicOrder, 9u);  // the values are still read
  EXPECT_EQ(rig.p->musicRow, 4u);
  EXPECT_EQ(runMainLoopPass(*rig.p), PassOutcome::kSkipped);
  EXPECT_EQ(runMainLoopPass(*rig.p), PassOutcome::kQuit);
  EXPECT_EQ(sceneLog(), "");
  EXPECT_EQ(rig.presenter.blits, 0u);
  EXPECT_EQ(rig.music.stops, 1);
}

TEST(MainLoop, MusicThatNeverAdvancesKeepsSceneA) {
  LoopRig rig;
  // The rig's position never changes here and stays within scene A's orders, so every pass draws
  // scene A and its overlay.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(runMainLoopPass(*rig.p), PassOutcome::kPresented);
  EXPECT_EQ(sceneLog(), "AoAoAoAoAoAoAoAoAoAo");
}

TEST(MainLoop, PerFrameValuesComeFromTheClockAndOnePositionRead) {
  LoopRig rig;
  core::clockStart(rig.p->clock);
  rig.p->scenes.d.sceneDStart = 10;
  rig.music.level = 77;
  rig.music.position = makePosition(13, 21);
  // 1999 counter units give 199, which is halved to a sceneTime of 99. sceneDTime is sceneTime
  // minus sceneDStart, here 99 - 10 = 89.
  rig.counter.value += 1999;
  runMainLoopPass(*rig.p);
  EXPECT_EQ(rig.p->sceneTime, 199u >> 1);
  EXPECT_EQ(rig.p->sceneDTime, 99u - 10u);
  EXPECT_EQ(rig.p->musicLevel, 77u);
  EXPECT_EQ(rig.p->musicOrder, 13u);
  EXPECT_EQ(rig.p->musicRow, 21u);
  EXPECT_EQ(rig.music.positionReads, 1u);

  // The counter does not move, so sceneTime stays 99. In unsigned arithmetic 99 - 500 wraps to
  // 4294966895 instead of going negative.
  rig.p->scenes.d.sceneDStart = 500;  // ahead of the clock: the difference wraps
  runMainLoopPass(*rig.p);
  EXPECT_EQ(rig.p->sceneDTime, 99u - 500u);
}

}  // namespace
}  // namespace marovel::show
