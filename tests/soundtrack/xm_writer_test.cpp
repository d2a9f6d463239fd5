// The XM writer: header sizes and fields where players look for them, packed cells, 16-bit
// delta sample data, tuning, and refusals of modules the format cannot hold.
#include "xm_writer.hpp"

#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.hpp>

#include <cctype>
#include <stdexcept>
#include <string>

namespace marovel::forge {
namespace {

std::uint32_t u16At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b.at(at) | (b.at(at + 1) << 8);
}
std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return u16At(b, at) | (u16At(b, at + 2) << 16);
}

// Two channels, one 4-row pattern, one instrument with a 3-frame looped sample.
XmModule tinyModule() {
  XmModule m;
  m.name = "tiny";
  m.trackerName = "test";
  m.channels = 2;
  m.speed = 6;
  m.bpm = 125;
  m.orders = {0, 0};
  XmPattern p(4, 2);
  p.at(0, 0) = XmCell{kXmNoteC4, 1, xmVolume(64), 0, 0};
  p.at(2, 1) = XmCell{kXmNoteC4, 1, xmVolume(32), kXmFxSetPanning, 0x40};
  p.at(3, 0).note = kXmKeyOff;
  m.patterns.push_back(p);
  XmInstrument ins;
  ins.name = "beep";
  ins.sample.data = {1000, -1000, 32767};
  ins.sample.loop = XmLoop::Forward;
  ins.sample.loopStart = 1;
  ins.sample.loopLength = 2;
  ins.volumeEnvelope.points = {{0, 64}, {10, 32}};
  ins.volumeEnvelope.sustainPoint = 1;
  m.instruments.push_back(ins);
  return m;
}

TEST(XmWriter, SongHeaderHoldsTheDocumentedFields) {
  const std::vector<std::uint8_t> b = writeXm(tinyModule());
  EXPECT_EQ(std::string(b.begin(), b.begin() + 17), "Extended Module: ");
  EXPECT_EQ(b[37], 0x1A);
  EXPECT_EQ(u16At(b, 58), 0x0104u);
  EXPECT_EQ(u32At(b, 60), 276u);
  EXPECT_EQ(u16At(b, 64), 2u);  // song length
  EXPECT_EQ(u16At(b, 66), 0u);  // restart position
  EXPECT_EQ(u16At(b, 68), 2u);  // channels
  EXPECT_EQ(u16At(b, 70), 1u);  // patterns
  EXPECT_EQ(u16At(b, 72), 1u);  // instruments
  EXPECT_EQ(u16At(b, 74), 1u);  // linear frequencies
  EXPECT_EQ(u16At(b, 76), 6u);
  EXPECT_EQ(u16At(b, 78), 125u);
}

TEST(XmWriter, PatternsInstrumentsAndSamplesFollowInOrder) {
  const std::vector<std::uint8_t> b = writeXm(tinyModule());
  std::size_t at = 60 + 276;
  EXPECT_EQ(u32At(b, at), 9u);
  EXPECT_EQ(u16At(b, at + 5), 4u);
  const std::uint32_t packed = u16At(b, at + 7);
  // Row 0: mask, note, instrument, volume (4 bytes), then an empty cell (1). Row 1: two empty
  // cells (2). Row 2: empty (1), then a cell with all five fields, written unpacked (5).
  // Row 3: mask and key off (2), empty (1).
  EXPECT_EQ(packed, 4u + 1 + 2 + 1 + 5 + 2 + 1);
  EXPECT_EQ(b[at + 9], 0x87);
  EXPECT_EQ(b[at + 10], kXmNoteC4);
  at += 9 + packed;
  // Instrument header: 263 bytes, one sample, sample headers of 40 bytes.
  EXPECT_EQ(u32At(b, at), 263u);
  EXPECT_EQ(u16At(b, at + 27), 1u);
  EXPECT_EQ(u32At(b, at + 29), 40u);
  EXPECT_EQ(u16At(b, at + 129), 0u);   // first volume point tick
  EXPECT_EQ(u16At(b, at + 131), 64u);  // first volume point value
  EXPECT_EQ(b[at + 225], 2);           // volume points
  EXPECT_EQ(b[at + 227], 1);           // sustain point
  EXPECT_EQ(b[at + 233], 0x03);        // envelope on, with sustain
  at += 263;
  // Sample header: lengths in bytes, 16-bit forward loop.
  EXPECT_EQ(u32At(b, at), 6u);
  EXPECT_EQ(u32At(b, at + 4), 2u);
  EXPECT_EQ(u32At(b, at + 8), 4u);
  EXPECT_EQ(b[at + 14], 0x11);
  at += 40;
  // Delta data: 1000, -2000, 33767 (wrapped to 16 bits).
  ASSERT_EQ(b.size(), at + 6);
  EXPECT_EQ(static_cast<std::int16_t>(u16At(b, at)), 1000);
  EXPECT_EQ(static_cast<std::int16_t>(u16At(b, at + 2)), -2000);
  EXPECT_EQ(static_cast<std::int16_t>(u16At(b, at + 4)), static_cast<std::int16_t>(33767));
}

TEST(XmWriter, LibopenmptReadsWhatItWrites) {
  const std::vector<std::uint8_t> b = writeXm(tinyModule());
  openmpt::module mod(b);
  EXPECT_EQ(mod.get_num_orders(), 2);
  EXPECT_EQ(mod.get_num_channels(), 2);
  EXPECT_EQ(mod.get_num_instruments(), 1);
  EXPECT_NEAR(mod.get_duration_seconds(), 8 * 0.12, 1e-6);
  EXPECT_EQ(mod.get_metadata("title"), "tiny");
}

struct TuningCase {
  double rate;
  int relativeNote;
  int finetune;
};
class XmTuningTable : public ::testing::TestWithParam<TuningCase> {};

TEST_P(XmTuningTable, SamplePlaysAtItsOwnPitchOnC4) {
  const XmTuning t = xmTuningForRate(GetParam().rate);
  EXPECT_EQ(t.relativeNote, GetParam().relativeNote);
  EXPECT_EQ(t.finetune, GetParam().finetune);
}

INSTANTIATE_TEST_SUITE_P(Rates, XmTuningTable,
                         ::testing::Values(TuningCase{44100.0, 29, -28}, TuningCase{8363.0, 0, 0},
                                           TuningCase{16726.0, 12, 0}, TuningCase{22050.0, 17, -28}));

struct BadModule {
  const char* what;
  void (*spoil)(XmModule&);
};
class XmWriterRefuses : public ::testing::TestWithParam<BadModule> {};

TEST_P(XmWriterRefuses, ModulesTheFormatCannotHold) {
  XmModule m = tinyModule();
  GetParam().spoil(m);
  EXPECT_THROW(writeXm(m), std::invalid_argument) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmWriterRefuses,
    ::testing::Values(
        BadModule{"order names a missing pattern", [](XmModule& m) { m.orders.push_back(3); }},
        BadModule{"no orders", [](XmModule& m) { m.orders.clear(); }},
        BadModule{"33 channels", [](XmModule& m) { m.channels = 33; }},
        BadModule{"pattern of other width", [](XmModule& m) { m.patterns[0] = XmPattern(4, 3); }},
        BadModule{"13 envelope points",
                  [](XmModule& m) {
                    m.instruments[0].volumeEnvelope.points.clear();
                    for (std::uint16_t i = 0; i < 13; ++i)
                      m.instruments[0].volumeEnvelope.points.push_back({i, 10});
                  }},
        BadModule{"loop past the end", [](XmModule& m) { m.instruments[0].sample.loopLength = 3; }},
        BadModule{"empty sample", [](XmModule& m) { m.instruments[0].sample.data.clear(); }},
        BadModule{"volume above 64", [](XmModule& m) { m.instruments[0].sample.volume = 65; }},
        BadModule{"note above key off", [](XmModule& m) { m.patterns[0].at(1, 1).note = 98; }}),
    [](const ::testing::TestParamInfo<BadModule>& info) {
      std::string name;
      for (const char* c = info.param.what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

}  // namespace
}  // namespace marovel::forge
