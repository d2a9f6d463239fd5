// The synthesised instruments: clean sample ends and loop seams, no clipped values, and every
// pitched instrument sounding the note it is given, in tune with the others.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "song_instruments.hpp"
#include "song_score.hpp"
#include "synth_drums.hpp"

namespace marovel::forge {
namespace {

int largestStep(const std::vector<std::int16_t>& d) {
  int step = 0;
  for (std::size_t i = 1; i < d.size(); ++i) step = std::max(step, std::abs(d[i] - d[i - 1]));
  return step;
}

class EachInstrument : public ::testing::TestWithParam<int> {
 protected:
  static const std::vector<XmInstrument>& all() {
    static const std::vector<XmInstrument> list = buildInstruments();
    return list;
  }
};

TEST_P(EachInstrument, HasCleanEndsAndNoClippedValues) {
  const XmInstrument& ins = all().at(static_cast<std::size_t>(GetParam()));
  const std::vector<std::int16_t>& d = ins.sample.data;
  SCOPED_TRACE(ins.name);
  ASSERT_GE(d.size(), 64u);
  for (std::int16_t v : d) ASSERT_GT(v, -32768);
  const int top = *std::max_element(d.begin(), d.end());
  EXPECT_GT(top, 16000) << "sample uses too little of the 16-bit range";
  if (ins.sample.loop == XmLoop::None) {
    // One-shots start near zero and stop at zero.
    EXPECT_LE(std::abs(d.front()), 2000);
    EXPECT_EQ(d.back(), 0);
  } else {
    // The wrap from the loop's last frame to its first is no larger than a step inside it.
    const std::size_t first = ins.sample.loopStart;
    const std::size_t last = first + ins.sample.loopLength - 1;
    EXPECT_LE(std::abs(d[first] - d[last]), largestStep(d));
  }
}

INSTANTIATE_TEST_SUITE_P(All, EachInstrument, ::testing::Range(0, 10));

TEST(Instruments, AreTheSameOnEveryBuild) {
  const std::vector<XmInstrument> a = buildInstruments();
  const std::vector<XmInstrument> b = buildInstruments();
  ASSERT_EQ(a.size(), 10u);
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].sample.data, b[i].sample.data) << a[i].name;
}

// Renders A4 on one instrument (auto-vibrato off) and measures the pitch over a sustained stretch
// by autocorrelation with parabolic refinement.
double measuredPitch(int instrument) {
  XmModule m;
  m.channels = 2;
  m.orders = {0};
  XmPattern p(16, 2);
  p.at(0, 0) = XmCell{static_cast<std::uint8_t>(pitchOf(9, 4) + 1), static_cast<std::uint8_t>(instrument),
                      xmVolume(64), 0, 0};
  m.patterns.push_back(p);
  m.instruments = buildInstruments();
  for (XmInstrument& ins : m.instruments) ins.vibratoDepth = 0;
  openmpt::module mod(writeXm(m));
  std::vector<float> l(44100), r(44100);
  const std::size_t n = mod.read(44100, l.size(), l.data(), r.data());
  const std::size_t start = 8820, length = 8192;  // 200 ms in, past the attack
  if (n < start + length + 200) return 0;
  auto corr = [&](int lag) {
    double s = 0;
    for (std::size_t i = start; i < start + length; ++i) s += static_cast<double>(l[i]) * l[i + lag];
    return s;
  };
  int best = 60;
  for (int lag = 60; lag <= 160; ++lag)
    if (corr(lag) > corr(best)) best = lag;
  const double a = corr(best - 1), b = corr(best), c = corr(best + 1);
  const double lag = best + 0.5 * (a - c) / (a - 2 * b + c);
  return 44100.0 / lag;
}

TEST(Instruments, PitchedPartsAgreeWithEachOtherAndWithA440) {
  const int pitched[] = {kInsBass, kInsBassStab, kInsLead, kInsArp, kInsPad};
  std::vector<double> cents;
  for (int ins : pitched) {
    const double f = measuredPitch(ins);
    ASSERT_GT(f, 0) << "instrument " << ins;
    cents.push_back(1200.0 * std::log2(f / 440.0));
    EXPECT_NEAR(cents.back(), 0.0, 5.0) << "instrument " << ins << " sounds " << f << " Hz";
  }
  const auto [lo, hi] = std::minmax_element(cents.begin(), cents.end());
  EXPECT_LT(*hi - *lo, 1.5);
}

}  // namespace
}  // namespace marovel::forge
