// The offline soundtrack answers the main loop exactly as playback against the counter does: for
// the same counter readings the position and the level are those of the silent back-end (the
// one that renders as the counter advances, like the audio callback), over the whole song; an
// excerpt starts on its first order and ends as soon as an order past its last one is heard.
#include "music/offline_music.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/directory.hpp"
#include "core/clock.hpp"
#include "core/seams.hpp"
#include "music/silent_music.hpp"
#include "music/start_failures.hpp"
#include "platform/headless/virtual_clock.hpp"
#include "test_paths.hpp"

namespace marovel::music {
namespace {

namespace fs = std::filesystem;

class OfflineSong : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path yip = fs::path(MAROVEL_BINARY_DIR) / "data" / "marovel.yip";
    if (!fs::exists(yip)) GTEST_SKIP() << "no forged data set";
    ASSERT_NE(archive::mountArchive(files_, yip.string(), 0), nullptr);
  }
  archive::ArchiveSystem files_;
};

TEST_F(OfflineSong, PositionAndLevelMatchPlaybackAgainstTheCounterForTheWholeSong) {
  headless::VirtualCounter offlineCounter, silentCounter;
  headless::VirtualSleeper offlineSleeper(offlineCounter), silentSleeper(silentCounter);
  OfflineMusic offline(files_, offlineCounter, offlineSleeper, {}, false);
  SilentMusic silent(files_, silentCounter, silentSleeper);
  ASSERT_TRUE(offline.initMusic(kSampleRate, "marovel.mo3").ok);
  ASSERT_TRUE(silent.initMusic(kSampleRate, "marovel.mo3").ok);
  offlineCounter.value = silentCounter.value = 0xFFFFF000u;  // across the counter's wrap too
  offline.playMusic();
  silent.playMusic();

  const std::uint32_t endMs = static_cast<std::uint32_t>(offline.endUs() / 1000) + 100;
  std::uint32_t lastOrder = 0;
  int differences = 0;
  for (std::uint32_t t = 0; t <= endMs && differences < 5; t += 7) {
    offlineCounter.value = silentCounter.value = 0xFFFFF000u + t;
    const std::uint32_t level = offline.readMusicLevel();
    const std::uint32_t position = offline.readMusicPosition();
    const std::uint32_t silentLevel = silent.readMusicLevel();
    const std::uint32_t silentPosition = silent.readMusicPosition();
    if (position != silentPosition || level != silentLevel) {
      ++differences;
      ADD_FAILURE() << "at " << t << " ms: position " << std::hex << position << " vs " << silentPosition
                    << std::dec << ", level " << level << " vs " << silentLevel;
    }
    lastOrder = position & 0xFFFFu;
  }
  EXPECT_GT(lastOrder, 31u);  // past the song's end the order reads above 31
}

TEST_F(OfflineSong, ExcerptStartsOnItsFirstOrderAndEndsAfterItsLast) {
  headless::VirtualCounter counter;
  headless::VirtualSleeper sleeper(counter);
  OfflineMusic music(files_, counter, sleeper, {20, 21}, false);
  ASSERT_TRUE(music.initMusic(kSampleRate, "marovel.mo3").ok);
  music.playMusic();
  EXPECT_GT(music.startMs(), 0u);
  EXPECT_EQ(music.readMusicPosition(), 20u);  // order 20, row 0
  std::uint32_t position = 0;
  std::uint32_t t = 0;
  for (; t < 120000; t += 5) {
    counter.value = t;
    position = music.readMusicPosition();
    if ((position & 0xFFFFu) != 20 && (position & 0xFFFFu) != 21) break;
  }
  EXPECT_GT(position & 0xFFFFu, 31u);  // order 22 is reported as the song's end
  // It ends when order 22 is first heard, no earlier and no later than a 5 ms step.
  const std::int64_t heardEnd = music.endUs() - std::int64_t{music.startMs()} * 1000;
  EXPECT_GE(std::int64_t{t} * 1000, heardEnd);
  EXPECT_LT(std::int64_t{t} * 1000, heardEnd + 5000);
}

TEST_F(OfflineSong, AnOrderTheSongNeverPlaysIsRefused) {
  headless::VirtualCounter counter;
  headless::VirtualSleeper sleeper(counter);
  // Orders run 0..31 in the forged song; a range starting past them cannot be captured.
  OfflineMusic music(files_, counter, sleeper, {40, -1}, false);
  EXPECT_FALSE(music.initMusic(kSampleRate, "marovel.mo3").ok);
}

TEST(OfflineMusicFailure, AMissingModuleFailsLikeLivePlay) {
  archive::ArchiveSystem files;
  headless::VirtualCounter counter;
  headless::VirtualSleeper sleeper(counter);
  OfflineMusic music(files, counter, sleeper, {}, true);
  const core::MusicStartResult result = music.initMusic(kSampleRate, "no-such-module.mo3");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, kLoadFailure);
}

}  // namespace
}  // namespace marovel::music
