// xm_writer.cpp: serialises an XmModule as an XM 0x0104 file.
// Layout: a 60-byte preamble and a 276-byte song header; each pattern as a 9-byte header and
// packed cells; each instrument as a 263-byte header, one 40-byte sample header and the sample's
// 16-bit data stored as differences of successive values.
#include "xm_writer.hpp"

#include <cmath>
#include <stdexcept>

#include "core/portable_math.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

namespace {

// The song header's size field counts itself: 4 bytes of size, eight 16-bit fields (16 bytes) and
// a 256-byte order table give 276.
constexpr std::uint32_t kSongHeaderSize = 276;
// Four bytes of length, one packing-type byte, two bytes of row count and two bytes of packed
// size.
constexpr std::uint32_t kPatternHeaderSize = 9;
// 4 + 22 + 1 + 2 + 4 + 96 keymap + 48 + 48 envelope points + 2 counts + 6 indices + 2 types + 4
// vibrato + 2 fadeout + 22 reserved = 263; writeInstrument checks this sum after writing.
constexpr std::uint32_t kInstrumentHeaderSize = 263;
// Three 32-bit lengths, six single bytes and a 22-byte name: 12 + 6 + 22 = 40.
constexpr std::uint32_t kSampleHeaderSize = 40;
constexpr int kMaxEnvelopePoints = 12;
// Notes stop at 97, so a note byte never has the high bit set and the reader can tell a mask byte
// from an unpacked cell.
constexpr std::uint8_t kPackedFlag = 0x80;
constexpr std::uint8_t kSample16Bit = 0x10;

// Appends values little-endian, the byte order the format uses throughout.
struct ByteSink {
  std::vector<std::uint8_t> bytes;
  void u8(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void u16(std::uint32_t v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  void u32(std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  // A fixed-width text field, cut or padded with zeros.
  void text(const std::string& s, std::size_t width) {
    // Each character goes through unsigned char so a byte above 127 keeps its value instead of
    // sign-extending.
    for (std::size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
  }
  void zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
};

void require(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(std::string("writeXm: ") + what);
}

// Cells are packed into their own sink first, because the header needs the packed length before
// the cell bytes.
void writePattern(ByteSink& out, const XmPattern& p, int channels) {
  require(p.rows >= 1 && p.rows <= 256, "pattern row count outside 1..256");
  require(p.channels == channels, "pattern channel count differs from the module's");
  require(p.cells.size() == static_cast<std::size_t>(p.rows) * static_cast<std::size_t>(channels),
          "pattern cell count does not match rows x channels");
  ByteSink packed;
  for (const XmCell& c : p.cells) {
    require(c.note <= kXmKeyOff, "note value above key off");
    std::uint8_t mask = kPackedFlag;
    if (c.note) mask |= 0x01;
    if (c.instrument) mask |= 0x02;
    if (c.volume) mask |= 0x04;
    if (c.effect) mask |= 0x08;
    if (c.param) mask |= 0x10;
    // 0x9F is the flag plus all five field bits; packed, such a cell would take six bytes. A cell
    // with only a note takes two: mask 0x81, then the note.
    if (mask == 0x9F) {
      // A full cell is shorter unpacked: five plain bytes, the note first (its high bit clear).
      packed.u8(c.note);
      packed.u8(c.instrument);
      packed.u8(c.volume);
      packed.u8(c.effect);
      packed.u8(c.param);
      continue;
    }
    packed.u8(mask);
    if (c.note) packed.u8(c.note);
    if (c.instrument) packed.u8(c.instrument);
    if (c.volume) packed.u8(c.volume);
    if (c.effect) packed.u8(c.effect);
    if (c.param) packed.u8(c.param);
  }
  // The header stores the packed size in 16 bits.
  require(packed.bytes.size() <= 0xFFFF, "packed pattern larger than 65535 bytes");
  out.u32(kPatternHeaderSize);
  out.u8(0);  // packing type
  out.u16(static_cast<std::uint32_t>(p.rows));
  out.u16(static_cast<std::uint32_t>(packed.bytes.size()));
  out.bytes.insert(out.bytes.end(), packed.bytes.begin(), packed.bytes.end());
}

// Every envelope takes all 12 slots of 4 bytes (48 bytes), unused slots zeroed, so the instrument
// header stays a fixed size whatever the point count.
void writeEnvelopePoints(ByteSink& out, const XmEnvelope& e) {
  require(e.points.size() <= kMaxEnvelopePoints, "envelope with more than 12 points");
  for (int i = 0; i < kMaxEnvelopePoints; ++i) {
    if (i < static_cast<int>(e.points.size())) {
      require(i == 0 || e.points[i].tick > e.points[i - 1].tick, "envelope ticks not increasing");
      require(e.points[i].value <= 64, "envelope value above 64");
      out.u16(e.points[i].tick);
      out.u16(e.points[i].value);
    } else {
      out.u32(0);
    }
  }
}

// Bit 1 turns the envelope on, bit 2 its sustain, bit 4 its loop; an empty envelope is off even if
// a sustain or loop index is set.
std::uint8_t envelopeType(const XmEnvelope& e) {
  if (e.points.empty()) return 0;
  std::uint8_t t = 0x01;
  if (e.sustainPoint >= 0) t |= 0x02;
  if (e.loopStart >= 0 && e.loopEnd >= e.loopStart) t |= 0x04;
  return t;
}

// An unset index (-1) is written as 0; the type bits decide whether the player uses it.
std::uint8_t pointIndex(int i) { return static_cast<std::uint8_t>(i < 0 ? 0 : i); }

void writeInstrument(ByteSink& out, const XmInstrument& ins) {
  const XmSample& s = ins.sample;
  require(!s.data.empty(), "instrument without sample data");
  // Keeps the byte length, frames × 2, within 31 bits of the 32-bit field.
  require(s.data.size() <= 0x7FFFFFFF / 2, "sample too long");
  const auto frames = static_cast<std::uint32_t>(s.data.size());
  if (s.loop != XmLoop::None) {
    // Written as a subtraction so loopStart + loopLength cannot overflow; loopStart < frames keeps
    // frames - loopStart from wrapping. With 100 frames and start 90, length 10 passes and 11
    // fails.
    require(s.loopLength > 0 && s.loopStart < frames && s.loopLength <= frames - s.loopStart,
            "sample loop outside the sample");
  }
  require(s.volume <= 64, "sample volume above 64");
  require(ins.fadeout <= 0xFFF, "fadeout above 0xFFF");

  // Remembered so the header's length can be checked once its fields are written.
  const std::size_t start = out.bytes.size();
  out.u32(kInstrumentHeaderSize);
  out.text(ins.name, 22);
  out.u8(0);   // type
  out.u16(1);  // one sample
  out.u32(kSampleHeaderSize);
  out.zeros(96);  // every note plays sample 0
  writeEnvelopePoints(out, ins.volumeEnvelope);
  writeEnvelopePoints(out, ins.panningEnvelope);
  out.u8(static_cast<std::uint32_t>(ins.volumeEnvelope.points.size()));
  out.u8(static_cast<std::uint32_t>(ins.panningEnvelope.points.size()));
  out.u8(pointIndex(ins.volumeEnvelope.sustainPoint));
  out.u8(pointIndex(ins.volumeEnvelope.loopStart));
  out.u8(pointIndex(ins.volumeEnvelope.loopEnd));
  out.u8(pointIndex(ins.panningEnvelope.sustainPoint));
  out.u8(pointIndex(ins.panningEnvelope.loopStart));
  out.u8(pointIndex(ins.panningEnvelope.loopEnd));
  out.u8(envelopeType(ins.volumeEnvelope));
  out.u8(envelopeType(ins.panningEnvelope));
  out.u8(ins.vibratoType);
  out.u8(ins.vibratoSweep);
  out.u8(ins.vibratoDepth);
  out.u8(ins.vibratoRate);
  out.u16(ins.fadeout);
  out.zeros(22);  // reserved
  // Catches a field added to or dropped from the sequence above.
  require(out.bytes.size() - start == kInstrumentHeaderSize, "instrument header size slipped");

  // Sample header: lengths and loop points in bytes, two per 16-bit frame.
  const bool looped = s.loop != XmLoop::None;
  out.u32(frames * 2);
  out.u32(looped ? s.loopStart * 2 : 0);
  out.u32(looped ? s.loopLength * 2 : 0);
  out.u8(s.volume);
  // Negative finetune is stored as its two's-complement byte.
  out.u8(static_cast<std::uint8_t>(s.finetune));
  // Loop type in the low two bits with the 16-bit flag: a forward loop gives 0x11.
  out.u8(static_cast<std::uint8_t>(s.loop) | kSample16Bit);
  out.u8(s.panning);
  out.u8(static_cast<std::uint8_t>(s.relativeNote));
  out.u8(0);  // plain (delta) sample data
  out.text(s.name, 22);

  // Sample data: each value stored as the difference from the previous one, wrapping in 16 bits.
  std::uint16_t previous = 0;
  for (std::int16_t v : s.data) {
    const auto value = static_cast<std::uint16_t>(v);
    out.u16(static_cast<std::uint16_t>(value - previous));
    previous = value;
  }
}

}  // namespace

// The exact semitone offset from 8363 Hz is split into the nearest whole note and a remainder
// within half a semitone, so finetune lands in -64..64.
XmTuning xmTuningForRate(double sampleRate) {
  // C-4 with no relative note and no finetune plays a sample at 8363 Hz.
  const double semitones = 12.0 * pmath::log2(sampleRate / 8363.0);
  const double note = pmath::round(semitones);
  XmTuning t;
  t.relativeNote = static_cast<std::int8_t>(note);
  t.finetune = static_cast<std::int8_t>(pmath::lround((semitones - note) * 128.0));
  return t;
}

std::vector<std::uint8_t> writeXm(const XmModule& m) {
  // Every limit is checked before any byte is written; the pattern and instrument checks below can
  // still throw part-way, and the partial buffer is then dropped with the exception.
  require(m.channels >= 1 && m.channels <= 32, "channel count outside 1..32");
  require(!m.orders.empty() && m.orders.size() <= 256, "order count outside 1..256");
  require(m.patterns.size() <= 256, "more than 256 patterns");
  require(m.instruments.size() <= 128, "more than 128 instruments");
  require(m.speed >= 1 && m.speed <= 31 && m.bpm >= 32 && m.bpm <= 255, "speed or tempo outside range");
  // With no patterns, any order fails here, since every order must index an existing pattern.
  for (std::uint8_t o : m.orders) require(o < m.patterns.size(), "order names a missing pattern");

  ByteSink out;
  // ID text (17), name (20), the 0x1A byte, tracker name (20) and version (2) make up the 60-byte
  // preamble.
  out.text("Extended Module: ", 17);
  out.text(m.name, 20);
  out.u8(0x1A);
  out.text(m.trackerName, 20);
  out.u16(0x0104);
  out.u32(kSongHeaderSize);
  out.u16(static_cast<std::uint32_t>(m.orders.size()));
  out.u16(static_cast<std::uint32_t>(m.restartPosition));
  out.u16(static_cast<std::uint32_t>(m.channels));
  out.u16(static_cast<std::uint32_t>(m.patterns.size()));
  out.u16(static_cast<std::uint32_t>(m.instruments.size()));
  out.u16(m.linearFrequencies ? 1 : 0);
  out.u16(static_cast<std::uint32_t>(m.speed));
  out.u16(static_cast<std::uint32_t>(m.bpm));
  // The table is always 256 bytes; slots past the order count are zero.
  for (std::size_t i = 0; i < 256; ++i) out.u8(i < m.orders.size() ? m.orders[i] : 0);

  // Patterns and instruments go out in index order, which is how orders and cells refer to them.
  for (const XmPattern& p : m.patterns) writePattern(out, p, m.channels);
  for (const XmInstrument& ins : m.instruments) writeInstrument(out, ins);
  return std::move(out.bytes);
}

}  // namespace marovel::forge
