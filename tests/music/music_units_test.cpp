// The fade-out steps, the device survey's tags, the sync ring and the level and gain mappings.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/clock.hpp"
#include "core/seams.hpp"
#include "music/fade.hpp"
#include "music/module_player.hpp"
#include "music/sync_ring.hpp"
#include "platform/headless/virtual_clock.hpp"
#include "platform/sdl/device_survey.hpp"

namespace marovel::music {
// The device back-end and the scripted source live in the platform folders.
using namespace marovel::sdl;
namespace {

// Reports a volume the test fixes and records every value the fade sets, in order, so the whole
// step sequence can be compared.
struct RecordingVolume : MusicVolume {
  int volume = 100;
  std::vector<std::uint32_t> set;
  int musicVolume() const override { return volume; }
  void setMusicVolume(std::uint32_t v) override { set.push_back(v); }
};

// From 100 the fade sets 100, 96, …, 4 (100 − 4·24) and stops before reaching 0; the virtual
// counter gains 1250 ms over the 25 steps, 50 ms a step.
TEST(FadeOut, TwentyFiveStepsFrom100To4Over1250Ms) {
  RecordingVolume volume;
  headless::VirtualCounter counter;
  headless::VirtualSleeper sleeper(counter);
  EXPECT_EQ(fadeOutMusic(volume, sleeper), 25);
  ASSERT_EQ(volume.set.size(), 25u);
  for (std::size_t i = 0; i < 25; ++i) EXPECT_EQ(volume.set[i], 100u - 4u * i);
  EXPECT_EQ(counter.value, 1250u);
}

// From 10 the steps are 10, 6, 2, and the next one would be below zero, so only 3 are set; from 0
// nothing is set and no step is counted.
TEST(FadeOut, StopsWithoutSettingZeroOrBelow) {
  RecordingVolume volume;
  headless::VirtualCounter counter;
  headless::VirtualSleeper sleeper(counter);
  volume.volume = 10;
  EXPECT_EQ(fadeOutMusic(volume, sleeper), 3);
  EXPECT_EQ(volume.set, (std::vector<std::uint32_t>{10, 6, 2}));
  volume.set.clear();
  volume.volume = 0;
  EXPECT_EQ(fadeOutMusic(volume, sleeper), 0);
  EXPECT_TRUE(volume.set.empty());
}

// A device list where each device says which initialisations succeed and whether it has effects.
struct FakeDevice {
  std::string name;
  bool spatial;
  bool plain;
  bool effects;
};

// describe fails past the end of the list, which ends the survey; tryInit remembers the device so
// hasEffects answers for the one initialised last; every other flag value counts as the plain
// initialisation.
struct FakeProbe : AudioDeviceProbe {
  std::vector<FakeDevice> devices;
  int current = -1;
  int releases = 0;
  bool describe(int i, std::string& d) override {
    if (i < 0 || i >= static_cast<int>(devices.size())) return false;
    d = devices[i].name;
    return true;
  }
  bool tryInit(int i, std::uint32_t flags) override {
    current = i;
    return flags == kInitSpatial ? devices[i].spatial : devices[i].plain;
  }
  bool hasEffects() override { return current >= 0 && devices[current].effects; }
  void release() override { ++releases; }
};

// Accepting neither initialisation gives the [No3D] tag and kind 0; accepting the spatial one and
// having effects gives [A3d] [EAX] and kind 2; accepting only the plain one leaves the name
// untagged with kind 0.
TEST(DeviceSurvey, TagsEachDeviceByWhatItAccepts) {
  FakeProbe probe;
  probe.devices = {
      {"none", false, false, false}, {"spatial+effects", true, true, true}, {"plain", false, true, false}};
  AudioDeviceTable table;
  EXPECT_EQ(surveyAudioDevices(probe, table), 3);
  EXPECT_EQ(table.count, 3);
  EXPECT_EQ(table.entries[0].name, "none [No3D]");
  EXPECT_EQ(table.entries[0].kind, 0);
  EXPECT_EQ(table.entries[1].name, "spatial+effects [A3d] [EAX]");
  EXPECT_EQ(table.entries[1].kind, 2);
  EXPECT_EQ(table.entries[2].name, "plain");
  EXPECT_EQ(table.entries[2].kind, 0);
  EXPECT_EQ(probe.releases, 3);  // every device is released again
}

// Of eight devices with 300-character names, only six are entered; the sixth is made of 'f' ('a' +
// 5), cut to 255 characters.
TEST(DeviceSurvey, StopsAtSixEntriesAndCutsNamesAt255) {
  FakeProbe probe;
  for (int i = 0; i < 8; ++i) probe.devices.push_back({std::string(300, 'a' + i), false, false, false});
  AudioDeviceTable table;
  EXPECT_EQ(surveyAudioDevices(probe, table), 6);
  EXPECT_EQ(table.count, 6);
  EXPECT_EQ(table.entries[5].name, std::string(255, 'f'));
}

// The answer is the newest entry whose time is not after the query time, so at 299 the entry from
// 300 is not heard yet; an empty ring answers nothing.
TEST(SyncRing, ReportsTheNewestEntryWhoseTimeHasCome) {
  SyncRing ring;
  SyncEntry e;
  EXPECT_FALSE(ring.heardAt(1000000, e));
  ring.publish({100, 0x00010000, 10});  // order 0 row 1
  ring.publish({200, 0x00020000, 20});
  ring.publish({300, 0x00000001, 30});  // order 1 row 0, not heard before 300
  EXPECT_FALSE(ring.heardAt(99, e));
  ASSERT_TRUE(ring.heardAt(299, e));
  EXPECT_EQ(e.position, 0x00020000u);
  ASSERT_TRUE(ring.heardAt(300, e));
  EXPECT_EQ(e.position, 0x00000001u);
}

// At 29,999 with a 20,000 window, the window opens at 9,999, while the entry from 0 is still
// sounding, so it counts and gives 200; with 15,000 the window opens at 14,999, so only 50 and 60
// count.
TEST(SyncRing, LevelIsThePeakOverTheWindowOfHeardEntries) {
  SyncRing ring;
  EXPECT_EQ(ring.levelAt(5000, 20000), 0u);
  ring.publish({0, 0, 200});
  ring.publish({10000, 0, 50});
  ring.publish({20000, 0, 60});
  ring.publish({30000, 0, 255});                // still in the device buffer at 29,999
  EXPECT_EQ(ring.levelAt(29999, 20000), 200u);  // the entry from 0 was sounding at 9,999
  EXPECT_EQ(ring.levelAt(35000, 20000), 255u);
  EXPECT_EQ(ring.levelAt(29999, 15000), 60u);  // entries from 10,000 and 20,000 only
}

// The query falls 3 µs after entry n − 5 was published, so that entry is the newest one heard;
// index 0 was overwritten on the first wrap.
TEST(SyncRing, KeepsWorkingAfterWrappingAround) {
  SyncRing ring;
  const std::int64_t n = static_cast<std::int64_t>(SyncRing::kCapacity) * 3 + 17;
  for (std::int64_t i = 0; i < n; ++i)
    ring.publish({i * 10, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i % 256)});
  SyncEntry e;
  ASSERT_TRUE(ring.heardAt((n - 5) * 10 + 3, e));
  EXPECT_EQ(e.position, static_cast<std::uint32_t>(n - 5));
  SyncEntry old;
  EXPECT_FALSE(ring.read(0, old));  // long overwritten
}

// Peaks clamp to 0..255 and 0.5 rounds up to 128; the gain values fit 2000·log10(amplify/80)
// millibels, with 80 as unity.
TEST(LevelAndGain, FullScaleReads255AndHalfScaleAbout128) {
  EXPECT_EQ(peakToLevel(0.0f), 0u);
  EXPECT_EQ(peakToLevel(-1.0f), 0u);
  EXPECT_EQ(peakToLevel(0.5f), 128u);
  EXPECT_EQ(peakToLevel(1.0f), 255u);
  EXPECT_EQ(peakToLevel(1.7f), 255u);
  EXPECT_EQ(amplifyToMillibel(80), 0);
  EXPECT_EQ(amplifyToMillibel(40), -602);
  EXPECT_EQ(amplifyToMillibel(100), 194);
}

}  // namespace
}  // namespace marovel::music
