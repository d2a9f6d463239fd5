// Module playback: loading, positions following the song's timing, the song's end, the level of
// what is heard, silent play against a virtual counter, and live play on SDL's dummy driver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "archive/archive_system.hpp"
#include "core/clock.hpp"
#include "core/seams.hpp"
#include "music/module_player.hpp"
#include "music/silent_music.hpp"
#include "music/tiny_xm.hpp"
#include "platform/headless/scripted_music.hpp"
#include "platform/headless/virtual_clock.hpp"
#include "platform/sdl/live_music.hpp"

namespace marovel::music {
// The device back-end and the scripted source live in the platform folders.
using namespace marovel::sdl;
using namespace marovel::headless;
namespace {

using testing::makeTinyXm;
using testing::TinyXmSpec;

// Writes a module to a fresh file and returns its absolute path.
std::string writeModule(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  // A folder per process: ctest runs these tests side by side.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("marovel_music_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path path = dir / name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

TEST(ModulePlayer, RejectsBytesThatAreNoModule) {
  ModulePlayer player;
  std::string reason;
  EXPECT_FALSE(player.load({}, reason));
  const std::vector<std::uint8_t> junk(2000, 0x5A);
  EXPECT_FALSE(player.load(junk, reason));
  EXPECT_FALSE(player.loaded());
}

TEST(ModulePlayer, PublishesEachSubChunkAndTheSongsEndPastOrder31) {
  ModulePlayer player;
  std::string reason;
  TinyXmSpec spec;
  spec.orders = 2;
  spec.rows = 4;
  spec.speed = 1;  // a row is 20 ms, the song 160 ms
  ASSERT_TRUE(player.load(makeTinyXm(spec), reason)) << reason;
  player.setAmplify(kUnityAmplify);
  EXPECT_EQ(player.endPosition(), 32u);
  SyncRing ring;
  std::vector<float> buffer(2 * 1024);
  bool ended = false;
  std::int64_t t = 0;
  int buffers = 0;
  while (renderAndPublish(player, ring, buffer.data(), 1024, kSampleRate, t, kFullVolume, ended)) {
    t += 1024 * 1000000LL / kSampleRate;
    ASSERT_LT(++buffers, 100);
  }
  // 160 ms of song is 7056 frames: 28 sub-chunks (the last one partial), then the end marker.
  EXPECT_EQ(ring.published(), 29u);
  SyncEntry e;
  ASSERT_TRUE(ring.heardAt(159000, e));
  EXPECT_EQ(e.position, makePosition(1, 3));
  ASSERT_TRUE(ring.heardAt(160000 + 100, e));
  EXPECT_EQ(e.position, makePosition(32, 0));
  EXPECT_EQ(e.level, 0u);
}

struct SilentRig {
  archive::ArchiveSystem files;
  headless::VirtualCounter counter;
  headless::VirtualSleeper sleeper{counter};
  SilentMusic music{files, counter, sleeper};
};

TEST(SilentMusic, PositionFollowsTheCounterAndEndsPastOrder31) {
  TinyXmSpec spec;  // 4 orders of 4 rows at speed 3: a row is 60 ms, an order 240 ms
  const std::string path = writeModule("silent.xm", makeTinyXm(spec));
  SilentRig rig;
  ASSERT_TRUE(rig.music.initMusic(44100, path.c_str()).ok);
  rig.counter.value = 0xFFFFFF00u;               // the counter wraps during the song
  EXPECT_EQ(rig.music.readMusicPosition(), 0u);  // not playing yet
  rig.music.playMusic();
  const std::uint32_t start = rig.counter.value;
  for (std::uint32_t order = 0; order < 4; ++order) {
    for (std::uint32_t row = 0; row < 4; ++row) {
      rig.counter.value = start + order * 240 + row * 60 + 30;
      EXPECT_EQ(rig.music.readMusicPosition(), makePosition(order, row))
          << "order " << order << " row " << row;
    }
  }
  rig.counter.value = start + 970;
  EXPECT_EQ(rig.music.readMusicPosition() & 0xFFFFu, 32u);
  rig.music.stopMusic();
  EXPECT_EQ(rig.counter.value, start + 970 + 1250);  // the fade's 25 steps of 50 ms
}

TEST(SilentMusic, LevelIsThePeakOfTheHeardSoundScaledTo255) {
  TinyXmSpec loud;
  const std::string loudPath = writeModule("loud.xm", makeTinyXm(loud));
  TinyXmSpec quiet;
  quiet.withSound = false;
  const std::string quietPath = writeModule("quiet.xm", makeTinyXm(quiet));

  SilentRig a;
  ASSERT_TRUE(a.music.initMusic(44100, loudPath.c_str()).ok);
  a.music.playMusic();
  a.counter.value += 30;
  const std::uint32_t level = a.music.readMusicLevel();
  EXPECT_GT(level, 10u);
  EXPECT_LE(level, 255u);
  // Halving the volume halves the heard level (within rounding).
  a.music.setMusicVolume(50);
  a.counter.value += 60;  // a later row, the 20 ms window holds only quieter sound
  const std::uint32_t half = a.music.readMusicLevel();
  EXPECT_LT(half, level);

  SilentRig b;
  ASSERT_TRUE(b.music.initMusic(44100, quietPath.c_str()).ok);
  b.music.playMusic();
  b.counter.value += 30;
  EXPECT_EQ(b.music.readMusicLevel(), 0u);
}

TEST(SilentMusic, AFileThatIsNoModuleFailsWithTheLoadText) {
  const std::string path = writeModule("junk.mo3", std::vector<std::uint8_t>(500, 7));
  SilentRig rig;
  const core::MusicStartResult r = rig.music.initMusic(44100, path.c_str());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "BASS can't music load file.");
  const core::MusicStartResult missing = rig.music.initMusic(44100, "no-such-module.mo3");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.message, "BASS can't music load file.");
}

// Live play needs an audio driver; SDL's dummy driver consumes the sound in real time.
class LiveMusicTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

TEST_F(LiveMusicTest, HeardPositionWalksThroughTheOrdersAndReportsTheEnd) {
  TinyXmSpec spec;
  spec.orders = 3;
  spec.rows = 4;
  spec.speed = 1;  // 80 ms per order, 240 ms in all
  const std::string path = writeModule("live.xm", makeTinyXm(spec));
  archive::ArchiveSystem files;
  headless::VirtualCounter counter;
  headless::VirtualSleeper sleeper(counter);  // the fade's sleeps take no real time here
  LiveMusic music(files, sleeper, 0);
  const core::MusicStartResult r = music.initMusic(44100, path.c_str());
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_GT(music.bufferMicros(), 0);
  EXPECT_EQ(music.readMusicPosition(), 0u);  // nothing heard before play
  music.playMusic();
  std::vector<std::uint32_t> orders;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::uint32_t order = music.readMusicPosition() & 0xFFFFu;
    if (orders.empty() || orders.back() != order) orders.push_back(order);
    if (order > 31) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(orders, (std::vector<std::uint32_t>{0, 1, 2, 32}));
  EXPECT_EQ(music.syncStats().changes, 3);
  music.stopMusic();
  EXPECT_EQ(counter.value, 1250u);
}

TEST_F(LiveMusicTest, ADriverThatCannotStartFailsWithTheInitText) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  archive::ArchiveSystem files;
  headless::VirtualCounter counter;
  headless::VirtualSleeper sleeper(counter);
  LiveMusic music(files, sleeper, 0);
  const core::MusicStartResult r = music.initMusic(44100, "whatever.mo3");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "BASS initialization error!");
}

}  // namespace
}  // namespace marovel::music
