// The score: the line reader, the scale arithmetic, and the arrangement keeping every pitched
// note in A minor, with bass and melody on the bar's chord.
#include <gtest/gtest.h>

#include <stdexcept>

#include "song_arrange.hpp"
#include "song_score.hpp"

namespace marovel::forge {
namespace {

// One line of score text and the notes parseLine must return for it, compared field by field on
// row, pitch and length.
struct LineCase {
  const char* text;
  std::vector<LineNote> notes;
};
class LineReader : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineReader, ReadsNotesRestsAndBarLines) {
  const std::vector<LineNote> got = parseLine(GetParam().text);
  ASSERT_EQ(got.size(), GetParam().notes.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].row, GetParam().notes[i].row);
    EXPECT_EQ(got[i].pitch, GetParam().notes[i].pitch);
    EXPECT_EQ(got[i].length, GetParam().notes[i].length);
  }
}

// Pitches count 12 per octave from C0, so A4 is 4*12+9 = 57 and C4 is 48. In "C4:2 -:2 | E5:12"
// the C4 sits at row 0 and lasts 2 rows, the rest adds 2 more rows with no note, and the bar line
// adds nothing, so E5 (64) starts at row 4. Empty text gives no notes.
INSTANTIATE_TEST_SUITE_P(Lines, LineReader,
                         ::testing::Values(LineCase{"A4:4", {{0, 57, 4}}},
                                           LineCase{"C4:2 -:2 | E5:12", {{0, 48, 2}, {4, 64, 12}}},
                                           LineCase{"C#5:1 Bb3:3", {{0, 61, 1}, {1, 46, 3}}},
                                           LineCase{"", {}}));

class LineReaderRefuses : public ::testing::TestWithParam<const char*> {};
TEST_P(LineReaderRefuses, MalformedTokens) { EXPECT_THROW(parseLine(GetParam()), std::invalid_argument); }
// Each token is missing a length, an octave or a valid letter, or has a length that is zero or not
// a number; every one must throw invalid_argument.
INSTANTIATE_TEST_SUITE_P(Bad, LineReaderRefuses,
                         ::testing::Values("A4", "A4:", "H4:2", "A:2", "A9:2", "A4:0", "A4:x"));

struct ShiftCase {
  int pitch, steps, expected;
};
class ScaleSteps : public ::testing::TestWithParam<ShiftCase> {};
TEST_P(ScaleSteps, MoveByDegreesOfAMinor) {
  EXPECT_EQ(diatonicShift(GetParam().pitch, GetParam().steps), GetParam().expected);
}
// Steps count scale degrees, not semitones. E5 down two degrees skips D5 and lands on C5, B4 up
// one degree is only a semitone to C5, and seven degrees make an octave.
INSTANTIATE_TEST_SUITE_P(Table, ScaleSteps,
                         ::testing::Values(ShiftCase{pitchOf(4, 5), -2, pitchOf(0, 5)},    // E5 -> C5
                                           ShiftCase{pitchOf(0, 5), -2, pitchOf(9, 4)},    // C5 -> A4
                                           ShiftCase{pitchOf(9, 4), -2, pitchOf(5, 4)},    // A4 -> F4
                                           ShiftCase{pitchOf(2, 5), -2, pitchOf(11, 4)},   // D5 -> B4
                                           ShiftCase{pitchOf(9, 4), 7, pitchOf(9, 5)},     // octave up
                                           ShiftCase{pitchOf(11, 4), 1, pitchOf(0, 5)}));  // B4 -> C5

// The double modulo keeps pitch classes in 0..11 even for negative pitches; the accepted classes
// are A, B, C, D, E, F and G.
bool inAMinor(int pitch) {
  const int pc = ((pitch % 12) + 12) % 12;
  return pc == 9 || pc == 11 || pc == 0 || pc == 2 || pc == 4 || pc == 5 || pc == 7;
}

// A pitch matches a chord when it is any octave of one of the chord's arp pitches.
bool chordTone(int pitch, const Chord& c) {
  for (int t : c.arp)
    if (((pitch - t) % 12 + 12) % 12 == 0) return true;
  return false;
}

class Arrangement : public ::testing::Test {
 protected:
  static const ArrangeState& song() {
    // The song is arranged once, on first use, and all Arrangement tests read the same grid.
    static const ArrangeState state = [] {
      ArrangeState s;
      arrangeSong(s);
      return s;
    }();
    return state;
  }
  // The grid is row-major with kSongChannels cells per row, so row 2, channel 1 sits at index
  // 2*kSongChannels+1.
  static const XmCell& cell(int row, int channel) {
    return song()
        .grid.cells[static_cast<std::size_t>(row) * kSongChannels + static_cast<std::size_t>(channel)];
  }
};

TEST_F(Arrangement, EveryPitchedNoteIsInTheKey) {
  const int pitched[] = {kChBass, kChLead, kChEcho, kChArp, kChPad1, kChPad2, kChPad3};
  int notes = 0;
  for (int row = 0; row < kSongRows; ++row) {
    for (int ch : pitched) {
      const XmCell& c = cell(row, ch);
      // A note of 0 is an empty cell and key off only stops a sound; other values are pitch plus
      // one, hence the subtraction below.
      if (c.note == 0 || c.note == kXmKeyOff) continue;
      ++notes;
      const int pitch = c.note - 1;
      EXPECT_TRUE(inAMinor(pitch)) << "row " << row << " channel " << ch;
      // The arpeggio's high and low nibbles are semitone offsets above the note, so all three
      // sounded pitches must be in the key.
      if (c.effect == kXmFxArpeggio && c.param != 0) {
        EXPECT_TRUE(inAMinor(pitch + (c.param >> 4))) << "row " << row;
        EXPECT_TRUE(inAMinor(pitch + (c.param & 15))) << "row " << row;
      }
    }
  }
  // A nearly empty arrangement would pass the key check trivially; this count rules that out.
  EXPECT_GT(notes, 3000);
}

TEST_F(Arrangement, BassAndDownbeatMelodyFollowTheChords) {
  for (int row = 0; row < kSongRows; ++row) {
    const Chord& chord = chordAtBar(row / kRowsPerBar);
    const XmCell& bass = cell(row, kChBass);
    if (bass.note != 0 && bass.note != kXmKeyOff) {
      EXPECT_TRUE(chordTone(bass.note - 1, chord)) << "row " << row;
    }
    const XmCell& lead = cell(row, kChLead);
    // The lead is checked only on every eighth row, so passing notes between those rows may leave
    // the chord.
    if (row % 8 == 0 && lead.note != 0 && lead.note != kXmKeyOff) {
      EXPECT_TRUE(chordTone(lead.note - 1, chord)) << "row " << row;
    }
  }
}

TEST_F(Arrangement, SectionsEndWithDrumFills) {
  // The last bar of each of the first six sections has snare or tom hits on at least four of
  // its last eight rows.
  for (int order : {7, 11, 15, 19, 23, 27}) {
    const int first = order * kRowsPerOrder + 56;
    int hits = 0;
    for (int row = first; row < first + 8; ++row) {
      // A row counts once, whether the snare, the tom or both have a note.
      if (cell(row, kChSnare).note || cell(row, kChTom).note) ++hits;
    }
    EXPECT_GE(hits, 4) << "order " << order;
  }
}

TEST_F(Arrangement, LastOrderFadesWithGlobalVolumeFromRow38) {
  const int base = 31 * kRowsPerOrder;
  // The start of 65 lies above any global volume of 0..64, so the first fade row can hold any
  // value.
  int previous = 65;
  for (int row = kFadeStartRow; row < kRowsPerOrder; ++row) {
    const XmCell& c = cell(base + row, kChTom);
    ASSERT_EQ(c.effect, kXmFxSetGlobalVolume) << "row " << row;
    EXPECT_LT(c.param, previous);
    previous = c.param;
  }
  EXPECT_EQ(previous, 0);
  // The row just before kFadeStartRow must carry no global-volume effect, so the fade starts
  // exactly on that row.
  EXPECT_NE(cell(base + kFadeStartRow - 1, kChTom).effect, kXmFxSetGlobalVolume);
}

}  // namespace
}  // namespace marovel::forge
