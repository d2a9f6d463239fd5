// song_score.hpp: the soundtrack's score as one long grid of rows, and the harmony it follows.
// The arrangement writes notes at absolute rows (order × 64 + row); assembleModule cuts the grid
// into 64-row patterns, shares identical ones, and adds the instruments.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "xm_writer.hpp"

namespace marovel::forge {

inline constexpr int kRowsPerBar = 16;
inline constexpr int kRowsPerOrder = 64;
inline constexpr int kSongOrders = 32;
inline constexpr int kSongBars = kSongOrders * kRowsPerOrder / kRowsPerBar;  // 128
inline constexpr int kSongRows = kSongOrders * kRowsPerOrder;                // 2048

// The module's channels, one job each.
enum SongChannel : int {
  kChKick,
  kChSnare,
  kChHat,
  kChBass,
  kChLead,
  kChEcho,
  kChArp,
  kChPad1,
  kChPad2,
  kChPad3,
  kChCrash,
  kChTom,
  kSongChannels
};

// The module's instruments, numbered as the pattern data refers to them.
enum SongInstrument : std::uint8_t {
  kInsKick = 1,
  kInsSnare,
  kInsHatClosed,
  kInsHatOpen,
  kInsCrash,
  kInsBass,
  kInsBassStab,
  kInsLead,
  kInsArp,
  kInsPad
};

// Pitches count semitones from C-0: 12 × octave + semitone, so C4 is 48 and A4 is 57.
constexpr int pitchOf(int semitone, int octave) { return 12 * octave + semitone; }

// The whole song, rows × channels, before it is cut into patterns.
struct SongGrid {
  std::vector<XmCell> cells = std::vector<XmCell>(static_cast<std::size_t>(kSongRows) * kSongChannels);
  XmCell scratch;  // where writes past the song's end go
};

// The cell at an absolute row; rows past the song's end land in a scratch cell and are dropped.
XmCell& cellAt(SongGrid& grid, int row, int channel);

// Starts `pitch` with `instrument` at `volume` (0..64) on the channel at an absolute row.
void playNote(SongGrid& grid, int row, int channel, int pitch, std::uint8_t instrument, int volume);

// Releases the channel's note (key off) at an absolute row, unless a note starts there.
void releaseNote(SongGrid& grid, int row, int channel);

// Puts an effect in the channel's effect column at an absolute row.
void setEffect(SongGrid& grid, int row, int channel, std::uint8_t effect, std::uint8_t param);

// One chord of the progression, voiced for each part.
struct Chord {
  int bass;    // root in the bass register
  int pad[3];  // three pad voices, low to high
  int arp[3];  // chord tones for the arpeggio, low to high
  bool minor;
};

// The chord that sounds during a bar (0..127). The song stays in A minor throughout.
const Chord& chordAtBar(int bar);

// A note of a written line: start row (relative to the line's start), pitch, length in rows.
struct LineNote {
  int row;
  int pitch;
  int length;
};

// Reads a line written as "E5:6 D5:2 -:4 | C#5:4": note name, octave and length in rows; "-" is
// a rest and "|" a readable bar line. Throws std::invalid_argument on a malformed token.
std::vector<LineNote> parseLine(std::string_view text);

// Moves a pitch by `steps` degrees of the A minor scale (negative: down).
int diatonicShift(int pitch, int steps);

// How many times each part is doubled on its own channel. Identical notes on two channels add up
// exactly, so doubling is the module's gain: +6 dB over what one channel can give.
inline constexpr int kSongLayers = 2;

// Cuts the grid into 32 orders of 64-row patterns (identical patterns shared), doubles every
// channel kSongLayers times and adds the instruments: a module at speed 6 and 125 BPM.
XmModule assembleModule(const SongGrid& grid, std::vector<XmInstrument> instruments);

}  // namespace marovel::forge
