// xm_writer.hpp: a small writer for FastTracker 2 extended modules (XM version 0x0104).
// It keeps nothing between calls: the caller builds an XmModule in memory (patterns of cells,
// instruments with one 16-bit sample each) and writeXm turns it into the file's bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace marovel::forge {

// Pattern note values: 1 is C-0, 49 is C-4, 96 is B-7; 97 releases the note (key off).
inline constexpr std::uint8_t kXmNoteC4 = 49;
inline constexpr std::uint8_t kXmKeyOff = 97;

// Effect numbers of the effect column used by the composer.
inline constexpr std::uint8_t kXmFxArpeggio = 0x0;
inline constexpr std::uint8_t kXmFxPortaUp = 0x1;
inline constexpr std::uint8_t kXmFxPortaDown = 0x2;
inline constexpr std::uint8_t kXmFxSetPanning = 0x8;
inline constexpr std::uint8_t kXmFxSetGlobalVolume = 0x10;  // Gxx
inline constexpr std::uint8_t kXmFxExtended = 0xE;          // ECx note cut, EDx note delay
inline constexpr std::uint8_t kXmFxSetSpeed = 0xF;

// Volume-column value that sets volume v (0..64).
constexpr std::uint8_t xmVolume(int v) { return static_cast<std::uint8_t>(0x10 + v); }

// One cell of a pattern; zero fields are left out of the packed data.
struct XmCell {
  std::uint8_t note = 0;        // 0 none, 1..96 notes, 97 key off
  std::uint8_t instrument = 0;  // 0 none, 1..128
  std::uint8_t volume = 0;      // volume column byte (0 none, 0x10..0x50 set volume)
  std::uint8_t effect = 0;      // effect type
  std::uint8_t param = 0;       // effect parameter
};

// A pattern of rows × channels cells, stored row by row.
struct XmPattern {
  int rows = 64;
  int channels = 0;
  std::vector<XmCell> cells;
  XmPattern() = default;
  XmPattern(int rowCount, int channelCount)
      : rows(rowCount),
        channels(channelCount),
        cells(static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(channelCount)) {}
  XmCell& at(int row, int channel) {
    return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(channels) +
                 static_cast<std::size_t>(channel)];
  }
  const XmCell& at(int row, int channel) const {
    return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(channels) +
                 static_cast<std::size_t>(channel)];
  }
};

// An envelope point: x in ticks from the note's start, y 0..64 (volume) or 0..64 (panning).
struct XmEnvelopePoint {
  std::uint16_t tick = 0;
  std::uint16_t value = 0;
};

// A volume or panning envelope of up to 12 points.
struct XmEnvelope {
  std::vector<XmEnvelopePoint> points;
  int sustainPoint = -1;  // -1: no sustain
  int loopStart = -1;     // -1: no loop
  int loopEnd = -1;
};

enum class XmLoop : std::uint8_t { None = 0, Forward = 1, PingPong = 2 };

// A 16-bit sample and its playback settings.
struct XmSample {
  std::string name;
  std::vector<std::int16_t> data;
  XmLoop loop = XmLoop::None;
  std::uint32_t loopStart = 0;   // in sample frames
  std::uint32_t loopLength = 0;  // in sample frames
  std::uint8_t volume = 64;
  std::int8_t finetune = 0;  // 1/128 semitone
  std::uint8_t panning = 128;
  std::int8_t relativeNote = 0;  // semitones added to the played note
};

// An instrument with one sample mapped to every note.
struct XmInstrument {
  std::string name;
  XmSample sample;
  XmEnvelope volumeEnvelope;   // no points: envelope off
  XmEnvelope panningEnvelope;  // no points: envelope off
  std::uint16_t fadeout = 0;   // volume fadeout after key off (0..0xFFF)
  std::uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
};

// A whole module. The order list names patterns by index.
struct XmModule {
  std::string name;
  std::string trackerName;
  int channels = 8;
  int speed = 6;
  int bpm = 125;
  int restartPosition = 0;
  bool linearFrequencies = true;
  std::vector<std::uint8_t> orders;
  std::vector<XmPattern> patterns;
  std::vector<XmInstrument> instruments;
};

// Relative note and finetune that make a sample recorded at sampleRate play at its own pitch on
// C-4 (for 44,100 Hz: relative note 29, finetune -28).
struct XmTuning {
  std::int8_t relativeNote = 0;
  std::int8_t finetune = 0;
};
XmTuning xmTuningForRate(double sampleRate);

// Serialises the module; throws std::invalid_argument when a count or size is outside the format.
std::vector<std::uint8_t> writeXm(const XmModule& module);

}  // namespace marovel::forge
