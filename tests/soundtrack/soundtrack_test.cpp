// The composed soundtrack as the presentation hears it: length, loudness, sections, the beat
// swing that drives the mosaic, the closing fade, and a second player's loader.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "render_fixture.hpp"
#include "soundtrack.hpp"

namespace marovel::forge::testing {
namespace {

constexpr std::size_t kMaxModuleBytes = 400 * 1024;

std::size_t orderStart(int order) { return frameOfRow(order * 64.0); }

TEST(Soundtrack, LoadsAsThirtyTwoOrdersOfAboutFourMinutes) {
  const RenderedSong& s = renderedSong();
  EXPECT_LE(s.bytes.size(), kMaxModuleBytes);
  EXPECT_EQ(s.orders, 32);
  EXPECT_GE(s.durationSeconds, 230.0);
  EXPECT_LE(s.durationSeconds, 260.0);
  EXPECT_NEAR(s.durationSeconds, 245.76, 0.01);
  // Playback stops after order 31 instead of wrapping to order 0. (Once the last row has played,
  // libopenmpt reports order 0 again for the short tail it still renders; the check stops at
  // 245.7 s.)
  ASSERT_GT(s.blockOrder.size(), 24000u);
  EXPECT_EQ(s.blockOrder[12000], 15);  // 120 s: order 15 runs from 115.2 s to 122.88 s
  EXPECT_NEAR(static_cast<double>(s.left.size()) / kRenderRate, 245.76, 0.2);
  for (std::size_t b = 24170; b < 24570; ++b) EXPECT_EQ(s.blockOrder.at(b), 31) << "block " << b;
}

TEST(Soundtrack, NeverClipsAndBeatsPeakJustUnderFullScale) {
  const RenderedSong& s = renderedSong();
  EXPECT_LE(toDb(peakOf(s, 0, s.left.size())), -0.1);
  // Orders with a kick on the beat: their loudest 20 ms lies between -3 and -0.5 dBFS.
  for (int order = 5; order < 31; ++order) {
    if (order >= 16 && order < 21) continue;  // breakdown and the half-time start of the rise
    SCOPED_TRACE("order " + std::to_string(order));
    const double peak = toDb(peakOf(s, orderStart(order), orderStart(order + 1)));
    EXPECT_GE(peak, -3.0);
    EXPECT_LE(peak, -0.5);
  }
}

TEST(Soundtrack, OrderLoudnessShowsTheSections) {
  const RenderedSong& s = renderedSong();
  double rms[32];
  double loudest = -200;
  std::printf("order  rms dBFS  peak dBFS\n");
  for (int order = 0; order < 32; ++order) {
    rms[order] = rmsDb(s, orderStart(order), orderStart(order + 1));
    loudest = std::max(loudest, rms[order]);
    std::printf("%5d  %8.1f  %9.1f\n", order, rms[order],
                toDb(peakOf(s, orderStart(order), orderStart(order + 1))));
  }
  EXPECT_LE(rms[0], loudest - 6.0);
  EXPECT_LT(rms[16], rms[15]);
  // The intro builds: each pair of orders at least as loud as the pair before it.
  for (int order = 2; order < 8; order += 2)
    EXPECT_GT(rms[order] + rms[order + 1], rms[order - 2] + rms[order - 1]);
  // The breakdown is the quietest stretch after the intro, and the rise climbs out of it.
  for (int order = 16; order < 20; ++order) {
    EXPECT_LT(rms[order], rms[15] - 2.0);
    EXPECT_LT(rms[order], rms[24] - 2.0);
  }
  EXPECT_LT(rms[20], rms[22]);
}

TEST(Soundtrack, DriveSectionSwingsFromQuietToLoudOnEveryBeat) {
  const RenderedSong& s = renderedSong();
  const std::vector<double> levels = levelWindows(s, orderStart(8), orderStart(12));
  ASSERT_FALSE(levels.empty());
  const auto [quiet, loud] = std::minmax_element(levels.begin(), levels.end());
  EXPECT_GE(toDb(*loud) - toDb(*quiet), 20.0);
  // Beat by beat (the fill in the last bar aside): a loud hit and a quiet gap.
  for (int beat = 0; beat < 60; ++beat) {
    SCOPED_TRACE("beat " + std::to_string(beat));
    const std::size_t first = orderStart(8) + frameOfRow(beat * 4.0);
    const std::vector<double> w = levelWindows(s, first, first + frameOfRow(4.0));
    const auto [q, l] = std::minmax_element(w.begin(), w.end());
    EXPECT_GE(toDb(*l), -4.0);
    EXPECT_GE(toDb(*l) - toDb(*q), 15.0);
  }
}

TEST(Soundtrack, FadesOutFromRow38OfTheLastOrder) {
  const RenderedSong& s = renderedSong();
  const std::size_t base = orderStart(31);
  const double before = peakOf(s, base + frameOfRow(24), base + frameOfRow(38));
  const double middle = peakOf(s, base + frameOfRow(48), base + frameOfRow(52));
  const double end = peakOf(s, base + frameOfRow(61), s.left.size());
  EXPECT_GE(toDb(before), -4.0);
  EXPECT_LT(toDb(middle), toDb(before) - 3.0);
  EXPECT_LT(toDb(end), toDb(before) - 24.0);
}

TEST(Soundtrack, GenerationIsByteIdentical) {
  const std::vector<std::uint8_t> first = composeSoundtrack();
  const std::vector<std::uint8_t> second = composeSoundtrack();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

TEST(Soundtrack, XmpLoaderAcceptsTheModule) {
  const std::vector<std::uint8_t> bytes = composeSoundtrack();
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("marovel_soundtrack_" + std::to_string(::getpid()) + ".xm");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ASSERT_EQ(std::system("command -v xmp > /dev/null"), 0) << "xmp is missing: run scripts/install-deps.sh";
  const std::string command = "xmp --load-only '" + path.string() + "' > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace marovel::forge::testing
