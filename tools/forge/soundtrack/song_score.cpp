// song_score.cpp: grid access, the chord table, the line reader and pattern assembly.
#include "song_score.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace marovel::forge {
namespace {

// A minor, voiced for bass, pad and arpeggio. Pad voices move by the smallest step from chord
// to chord, so common tones hold over the bar line.
constexpr int A = 9, B = 11, C = 0, D = 2, E = 4, F = 5, G = 7;
// With A = 9, pitchOf(A, 1) is 21 and C4 is 48. The minor flag is what chooses the minor or the
// major arpeggio stab.
const Chord kAm{pitchOf(A, 1),
                {pitchOf(A, 3), pitchOf(C, 4), pitchOf(E, 4)},
                {pitchOf(A, 4), pitchOf(C, 5), pitchOf(E, 5)},
                true};
const Chord kF{pitchOf(F, 1),
               {pitchOf(A, 3), pitchOf(C, 4), pitchOf(F, 4)},
               {pitchOf(A, 4), pitchOf(C, 5), pitchOf(F, 5)},
               false};
const Chord kC{pitchOf(C, 2),
               {pitchOf(G, 3), pitchOf(C, 4), pitchOf(E, 4)},
               {pitchOf(G, 4), pitchOf(C, 5), pitchOf(E, 5)},
               false};
const Chord kG{pitchOf(G, 1),
               {pitchOf(G, 3), pitchOf(B, 3), pitchOf(D, 4)},
               {pitchOf(G, 4), pitchOf(B, 4), pitchOf(D, 5)},
               false};
const Chord kEm{pitchOf(E, 1),
                {pitchOf(G, 3), pitchOf(B, 3), pitchOf(E, 4)},
                {pitchOf(G, 4), pitchOf(B, 4), pitchOf(E, 5)},
                true};

// Semitones of the degrees of A natural minor above A.
constexpr std::array<int, 7> kMinorFromA = {0, 2, 3, 5, 7, 8, 10};

}  // namespace

// Out-of-range writes go to the scratch cell, which is reset on every call, so an earlier dropped
// write never shows through. This is how writes one row past bar 127 are dropped.
XmCell& cellAt(SongGrid& grid, int row, int channel) {
  if (row < 0 || row >= kSongRows || channel < 0 || channel >= kSongChannels) {
    grid.scratch = XmCell{};
    return grid.scratch;
  }
  return grid.cells[static_cast<std::size_t>(row) * kSongChannels + static_cast<std::size_t>(channel)];
}

void playNote(SongGrid& grid, int row, int channel, int pitch, std::uint8_t instrument, int volume) {
  XmCell& c = cellAt(grid, row, channel);
  // XM note 0 means an empty cell, so pitches are shifted up by one and clamped to 1..96: A4 (57)
  // is written as 58.
  c.note = static_cast<std::uint8_t>(std::clamp(pitch + 1, 1, 96));
  c.instrument = instrument;
  c.volume = xmVolume(std::clamp(volume, 0, 64));
}

void releaseNote(SongGrid& grid, int row, int channel) {
  XmCell& c = cellAt(grid, row, channel);
  // A key off goes only into an empty note column, so whenever a note and a release share a row,
  // the note wins, whichever call comes first.
  if (c.note == 0) c.note = kXmKeyOff;
}

// Overwrites any effect already in the cell; the last call for a cell wins.
void setEffect(SongGrid& grid, int row, int channel, std::uint8_t effect, std::uint8_t param) {
  XmCell& c = cellAt(grid, row, channel);
  c.effect = effect;
  c.param = param;
}

const Chord& chordAtBar(int bar) {
  // The breakdown (bars 64..79) turns to F, G, Em, Am; the last order closes G to Am.
  static const Chord* const kMain[4] = {&kAm, &kF, &kC, &kG};
  static const Chord* const kBreak[4] = {&kF, &kG, &kEm, &kAm};
  static const Chord* const kCoda[4] = {&kAm, &kF, &kG, &kAm};
  // The breakdown is tested before the coda, and anything else follows the main loop: bar 126
  // gives kCoda[2], G.
  if (bar >= 64 && bar < 80) return *kBreak[bar % 4];
  if (bar >= 124) return *kCoda[bar % 4];
  // Adding 4 before the second % keeps the index in 0..3 even for a negative bar.
  return *kMain[((bar % 4) + 4) % 4];
}

std::vector<LineNote> parseLine(std::string_view text) {
  std::vector<LineNote> notes;
  int row = 0;
  std::size_t i = 0;
  auto fail = [&](const char* why) {
    throw std::invalid_argument(std::string("parseLine: ") + why + " in \"" + std::string(text) + "\"");
  };
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '|') {
      ++i;
      continue;
    }
    // A token runs to the next space or bar line, or else to the end of the text.
    const std::size_t end = text.find_first_of(" |", i);
    const std::string_view token = text.substr(i, end == std::string_view::npos ? text.size() - i : end - i);
    i += token.size();
    const std::size_t colon = token.find(':');
    if (colon == std::string_view::npos || colon + 1 >= token.size()) fail("token without a length");
    int length = 0;
    for (char ch : token.substr(colon + 1)) {
      if (ch < '0' || ch > '9') fail("bad length");
      length = length * 10 + (ch - '0');
    }
    if (length <= 0) fail("zero length");
    const std::string_view name = token.substr(0, colon);
    if (name != "-") {
      static constexpr int kLetter[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
      if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') fail("bad note name");
      int semitone = kLetter[name[0] - 'A'];
      std::size_t k = 1;
      if (name[k] == '#')
        ++semitone, ++k;
      else if (name[k] == 'b')
        --semitone, ++k;
      // Exactly one octave digit must follow the optional accidental: "C#5" gives 12 × 5 + 1 = 61.
      if (k + 1 != name.size() || name[k] < '0' || name[k] > '7') fail("bad octave");
      notes.push_back({row, 12 * (name[k] - '0') + semitone, length});
    }
    // Rests produce no note but still move the row on, so whatever follows them starts later.
    row += length;
  }
  return notes;
}

int diatonicShift(int pitch, int steps) {
  // Work in A-based octaves; a pitch outside the scale keeps its offset from the degree below.
  auto floorDivide = [](int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
  const int rel = pitch - 9;
  const int octave = floorDivide(rel, 12);
  const int semitone = rel - 12 * octave;
  int degree = 0;
  for (int d = 0; d < 7; ++d)
    if (kMinorFromA[d] <= semitone) degree = d;
  const int offset = semitone - kMinorFromA[degree];
  const int target = octave * 7 + degree + steps;
  const int targetOctave = floorDivide(target, 7);
  // E5 (64) down 2 steps: rel 55, octave 4, degree 4, target 30, so octave 4, degree 2, and 9 + 48
  // + 3 = 60, which is C5.
  return 9 + 12 * targetOctave + kMinorFromA[target - 7 * targetOctave] + offset;
}

XmModule assembleModule(const SongGrid& grid, std::vector<XmInstrument> instruments) {
  XmModule m;
  m.name = "marovel";
  m.trackerName = "marovel forge";
  // 12 grid channels × 2 layers gives 24 module channels.
  m.channels = kSongChannels * kSongLayers;
  m.speed = 6;
  m.bpm = 125;
  m.restartPosition = 0;
  m.linearFrequencies = true;
  for (int order = 0; order < kSongOrders; ++order) {
    XmPattern p(kRowsPerOrder, m.channels);
    for (int row = 0; row < kRowsPerOrder; ++row) {
      for (int layer = 0; layer < kSongLayers; ++layer) {
        for (int ch = 0; ch < kSongChannels; ++ch) {
          // Layer 0 fills channels 0..11 and layer 1 fills 12..23 from the same grid cell, so each
          // part sounds twice at once.
          p.at(row, layer * kSongChannels + ch) =
              grid.cells[static_cast<std::size_t>(order * kRowsPerOrder + row) * kSongChannels +
                         static_cast<std::size_t>(ch)];
        }
      }
    }
    // Every pattern has the same 64 × 24 size, so comparing the full cell range decides equality.
    // A repeated order reuses the earlier pattern's index and adds nothing.
    std::size_t index = m.patterns.size();
    for (std::size_t k = 0; k < m.patterns.size(); ++k) {
      const auto& other = m.patterns[k].cells;
      if (std::equal(other.begin(), other.end(), p.cells.begin(), [](const XmCell& a, const XmCell& b) {
            return a.note == b.note && a.instrument == b.instrument && a.volume == b.volume &&
                   a.effect == b.effect && a.param == b.param;
          })) {
        index = k;
        break;
      }
    }
    if (index == m.patterns.size()) m.patterns.push_back(std::move(p));
    // Indices are stored in a byte; with 32 orders there are at most 32 patterns.
    m.orders.push_back(static_cast<std::uint8_t>(index));
  }
  m.instruments = std::move(instruments);
  return m;
}

}  // namespace marovel::forge
