// The audio device going away in the middle of the song, through the fault seam of the output on
// SDL's dummy driver: the default device is opened in its place, or, when none opens, the song goes
// on silently against the clock and stderr says so once. The heard position keeps advancing and the
// song's end still ends the show.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "archive/archive_system.hpp"
#include "core/clock.hpp"
#include "music/tiny_xm.hpp"
#include "platform/headless/scripted_music.hpp"
#include "platform/headless/virtual_clock.hpp"
#include "platform/sdl/audio_output.hpp"
#include "platform/sdl/live_music.hpp"
#include "show/loading.hpp"
#include "show/main_loop.hpp"
#include "show/startup.hpp"
#include "show/timeline_fixture.hpp"

namespace marovel::music {
// The device back-end and the scripted source live in the platform folders.
using namespace marovel::sdl;
using namespace marovel::headless;
namespace {

// Writes a module of `orders` orders of 4 rows, 120 ms a row, and returns its path. An order lasts
// long enough that a busy machine's pause between two reads does not skip one.
std::string writeModule(const std::string& name, int orders, int rows = 4) {
  testing::TinyXmSpec spec;
  spec.orders = orders;
  spec.rows = rows;
  spec.speed = 6;
  const std::vector<std::uint8_t> bytes = testing::makeTinyXm(spec);
  // A folder per process: ctest runs the cases of this table side by side.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("marovel_device_loss_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path path = dir / name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

// The fault seam: the dummy driver's devices, one of which can be made to go away as a pulled-out
// device does (its callback stops and SDL reports it gone); every device after the first can be
// refused.
class FaultyOutput : public SdlAudioOutput {
 public:
  bool refuseReopen = false;
  int opens = 0;

  std::uint32_t open(const SDL_AudioSpec& want, SDL_AudioSpec& got) override {
    ++opens;
    if (opens > 1 && refuseReopen) {
      SDL_SetError("no playback device left");
      return 0;
    }
    current_ = SdlAudioOutput::open(want, got);
    if (current_ == gone_) gone_ = 0;  // SDL hands a closed device's number out again
    return current_;
  }
  bool lost(std::uint32_t device) override {
    return (device != 0 && device == gone_) || SdlAudioOutput::lost(device);
  }
  // The device playing now goes away: its callback is held for good.
  void loseTheDevice() {
    if (current_ == 0) return;
    SdlAudioOutput::pause(current_, true);
    gone_ = current_;
    current_ = 0;
  }

 private:
  std::uint32_t current_ = 0;
  std::uint32_t gone_ = 0;
};

class DeviceLoss : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct LossCase {
  const char* name;
  std::vector<std::uint32_t> loseAtOrders;  // the device goes away when each of these is first heard
  bool refuseReopen;
  int opens;            // devices opened (or tried) in all
  const char* message;  // what stderr says, once per loss
  bool silent;
};

class DeviceLostMidSong : public DeviceLoss, public ::testing::WithParamInterface<LossCase> {};

TEST_P(DeviceLostMidSong, TheHeardPositionWalksOnToTheSongsEnd) {
  const LossCase& c = GetParam();
  // 960 ms an order, 3.84 s in all: long enough that a stall of the polling thread on a busy
  // machine does not hide a whole order from it.
  const std::string path = writeModule("loss.xm", 4, 8);
  archive::ArchiveSystem files;
  headless::VirtualCounter counter;
  headless::VirtualSleeper sleeper(counter);
  FaultyOutput output;
  output.refuseReopen = c.refuseReopen;
  LiveMusic music(files, sleeper, 0, &output);
  ASSERT_TRUE(music.initMusic(44100, path.c_str()).ok);
  music.playMusic();

  ::testing::internal::CaptureStderr();
  std::vector<std::uint32_t> orders;
  std::size_t losses = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::uint32_t order = music.readMusicPosition() & 0xFFFFu;
    (void)music.readMusicLevel();
    if (orders.empty() || orders.back() != order) {
      orders.push_back(order);
      if (losses < c.loseAtOrders.size() && order == c.loseAtOrders[losses]) {
        output.loseTheDevice();
        ++losses;
      }
    }
    if (order > 31) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const std::string err = ::testing::internal::GetCapturedStderr();

  // Never frozen, never backwards: every order once, then the end.
  EXPECT_EQ(orders, (std::vector<std::uint32_t>{0, 1, 2, 3, 32})) << err;
  EXPECT_EQ(output.opens, c.opens);
  EXPECT_EQ(music.silent(), c.silent);
  EXPECT_EQ(occurrences(err, c.message), static_cast<int>(c.loseAtOrders.size())) << err;
  EXPECT_EQ(occurrences(err, "marovel: "), static_cast<int>(c.loseAtOrders.size())) << err;
  music.stopMusic();
  EXPECT_EQ(counter.value, 1250u);  // the fade still runs on the quit path
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceLostMidSong,
    ::testing::Values(
        LossCase{"ReopensTheDefaultDevice", {1}, false, 2, "playing on through the default device", false},
        LossCase{
            "ReopensAgainAfterASecondLoss", {1, 2}, false, 3, "playing on through the default device", false},
        LossCase{"NoDeviceOpensSoItGoesOnSilently", {1}, true, 2, "playing on without sound", true},
        LossCase{"LostRightAtTheStart", {0}, true, 2, "playing on without sound", true}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return info.param.name; });

// The whole main loop on live music whose device goes away in order 1 and no other opens: the
// timeline keeps advancing and the song's end runs the quit path.
class PumpHook : public testing::ScriptedPresenter {
 public:
  std::function<bool()> onPump;
  bool pumpMessages(bool&) override {
    ++pumps;
    return onPump && onPump();
  }
};

TEST_F(DeviceLoss, TheShowStillEndsAtTheSongsEndWithoutADevice) {
  const std::string path = writeModule("show.xm", 3);
  testing::TimelineRig rig;
  show::staticInitialise(*rig.p);
  show::allocateScreenFrame(*rig.p);
  show::allocateLoadingBuffers(*rig.p);
  FaultyOutput output;
  output.refuseReopen = true;
  LiveMusic music(rig.p->archive, rig.sleeper, 0, &output);
  PumpHook presenter;
  rig.p->music = &music;
  rig.p->presenter = &presenter;
  ASSERT_TRUE(music.initMusic(44100, path.c_str()).ok);
  music.playMusic();

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<std::uint32_t> orders;
  presenter.onPump = [&] {
    const std::uint32_t order = rig.p->musicOrder;
    if (orders.empty() || orders.back() != order) orders.push_back(order);
    if (order == 1) output.loseTheDevice();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return std::chrono::steady_clock::now() > deadline;  // only a frozen show gets here
  };
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(show::runMainLoop(*rig.p), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rig.p->musicOrder, 32u) << "the run ended at the deadline, not at the song's end";
  EXPECT_EQ(orders, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_TRUE(music.silent());
  EXPECT_EQ(occurrences(err, "playing on without sound"), 1) << err;
  EXPECT_TRUE(presenter.doneCalled);
}

}  // namespace
}  // namespace marovel::music
