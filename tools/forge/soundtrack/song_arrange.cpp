// song_arrange.cpp: the soundtrack, written part by part over 128 bars of A minor.
// Rows are sixteenth notes (16 to a bar, 4 bars to an order). Every part takes its notes from
// the bar's chord (chordAtBar), so bass, pad, arpeggio and melody always agree.
#include "song_arrange.hpp"

#include <algorithm>
#include <cmath>

#include "core/portable_math.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

namespace {

// Melodies over Am | F | C | G (one order each).
constexpr const char* kThemeA =
    "E5:6 D5:2 C5:4 B4:2 C5:2 | A4:6 C5:2 F5:4 E5:2 C5:2 | G4:4 C5:2 E5:2 G5:6 E5:2 | D5:6 B4:2 G4:4 B4:2 "
    "D5:2";
constexpr const char* kThemeB =
    "A5:4 G5:2 E5:2 C5:4 E5:4 | F5:6 E5:2 C5:4 A4:4 | G5:4 E5:4 C5:2 D5:2 E5:4 | D5:8 B4:8";
// The busy section's riff: arpeggiated chord tones, the last note of each bar leading on.
constexpr const char* kRiffC =
    "E5:3 C5:3 A4:2 C5:2 E5:2 A5:2 G5:2 | F5:3 C5:3 A4:2 C5:2 F5:2 A5:2 G5:2 | "
    "E5:3 C5:3 G4:2 C5:2 E5:2 G5:2 E5:2 | D5:3 B4:3 G4:2 B4:2 D5:2 G5:2 F5:2";
// Quarter-note hits for the separated-beat section.
constexpr const char* kBeatLine =
    "E5:4 E5:4 C5:4 D5:4 | C5:4 C5:4 A4:4 C5:4 | E5:4 E5:4 G5:4 E5:4 | D5:4 D5:4 B4:4 D5:4";
// The breakdown's slow lines over F | G | Em | Am.
constexpr const char* kThemeD1 = "A4:8 C5:8 | B4:8 D5:8 | E5:12 D5:4 | C5:8 E5:8";
constexpr const char* kThemeD2 = "C5:8 A4:4 C5:4 | D5:8 B4:4 G4:4 | G4:4 B4:4 E5:8 | E5:16";
// The closing line over Am | F | G | Am.
constexpr const char* kCoda =
    "E5:6 D5:2 C5:4 B4:2 C5:2 | A4:6 C5:2 F5:4 E5:2 C5:2 | D5:6 B4:2 G4:4 B4:2 D5:2 | A4:14";

// Tom pitches: the kick played higher.
constexpr int kKickPitch = 48;
constexpr int kTomPitch[3] = {kKickPitch + 17, kKickPitch + 12, kKickPitch + 7};

// Channel panning for the stereo parts, set with the 8xx effect on each of their notes.
constexpr std::uint8_t kPadPan[3] = {0x40, 0x80, 0xC0};
constexpr std::uint8_t kEchoPan = 0xB0;

enum class Bass { Whole, Eighths, OctaveEighths, Stabs, Rolling };
enum class Arp { Eighths, Sixteenths, Stabs };
enum class Lead { Plain, Echo, Harmony };

int rowOf(int bar, int row) { return bar * kRowsPerBar + row; }

int volumeFor(const ArrangeState& s, int channel, double level) {
  return std::clamp(static_cast<int>(pmath::lround(64.0 * level * s.mix.channel[channel])), 0, 64);
}

void hit(ArrangeState& s, int channel, int bar, int row, int pitch, std::uint8_t ins, double level) {
  playNote(s.grid, rowOf(bar, row), channel, pitch, ins, volumeFor(s, channel, level));
}

void kick(ArrangeState& s, int bar, int row, double level) {
  hit(s, kChKick, bar, row, kKickPitch, kInsKick, level);
}
void snare(ArrangeState& s, int bar, int row, double level) {
  hit(s, kChSnare, bar, row, kKickPitch, kInsSnare, level);
}
void hat(ArrangeState& s, int bar, int row, double level, bool open = false) {
  hit(s, kChHat, bar, row, kKickPitch, open ? kInsHatOpen : kInsHatClosed, level);
}
void crash(ArrangeState& s, int bar, double level) { hit(s, kChCrash, bar, 0, kKickPitch, kInsCrash, level); }
void tom(ArrangeState& s, int bar, int row, int which, double level) {
  hit(s, kChTom, bar, row, kTomPitch[which], kInsKick, level);
}

// Beats 1 to 4 of a bar (and 1 and 3 for half time).
void fourOnTheFloor(ArrangeState& s, int bar, double level) {
  for (int r = 0; r < 16; r += 4) kick(s, bar, r, level);
}
void backbeat(ArrangeState& s, int bar, double level) {
  snare(s, bar, 4, level);
  snare(s, bar, 12, level);
}

// Hats: 1 = off-beat eighths, 2 = all eighths, 3 = sixteenths, 4 = sixteenths with open off-beats.
void hats(ArrangeState& s, int bar, int density, double level) {
  for (int r = 0; r < 16; ++r) {
    const bool offbeat = r % 4 == 2;
    const bool eighth = r % 2 == 0;
    if (density == 1 && offbeat) hat(s, bar, r, level);
    if (density == 2 && eighth) hat(s, bar, r, offbeat ? level : 0.7 * level);
    if (density == 3) hat(s, bar, r, offbeat ? level : eighth ? 0.75 * level : 0.5 * level);
    if (density == 4) {
      if (offbeat)
        hat(s, bar, r, 0.9 * level, true);
      else
        hat(s, bar, r, eighth ? 0.8 * level : 0.5 * level);
    }
  }
}

// Fills that close a phrase: a short lift, or a full snare-and-tom run over the second half bar.
void shortFill(ArrangeState& s, int bar, double level) {
  snare(s, bar, 13, 0.45 * level);
  snare(s, bar, 14, 0.65 * level);
  snare(s, bar, 15, 0.85 * level);
}
void tomFill(ArrangeState& s, int bar, double level) {
  // The toms take over from the kick for the second half of the bar.
  cellAt(s.grid, rowOf(bar, 8), kChKick) = XmCell{};
  cellAt(s.grid, rowOf(bar, 12), kChKick) = XmCell{};
  snare(s, bar, 8, 0.8 * level);
  snare(s, bar, 9, 0.5 * level);
  snare(s, bar, 10, 0.8 * level);
  tom(s, bar, 11, 0, 0.8 * level);
  tom(s, bar, 12, 0, 0.9 * level);
  tom(s, bar, 13, 1, 0.9 * level);
  tom(s, bar, 14, 2, 1.0 * level);
  tom(s, bar, 15, 2, 0.9 * level);
}
// A roll that grows from eighths to sixteenths over two bars, getting louder.
void snareRoll(ArrangeState& s, int firstBar, double from, double to) {
  for (int i = 0; i < 32; ++i) {
    const bool dense = i >= 16;
    if (!dense && i % 2 != 0) continue;
    const double level = from + (to - from) * i / 31.0;
    snare(s, firstBar + i / 16, i % 16, level);
  }
}

// Pad: three voices; a voice is struck again only when its pitch changes, so common tones ring on.
void pad(ArrangeState& s, int bar, double level) {
  const Chord& c = chordAtBar(bar);
  for (int v = 0; v < 3; ++v) {
    if (s.padSounding[v] && s.padPitch[v] == c.pad[v]) continue;
    hit(s, kChPad1 + v, bar, 0, c.pad[v], kInsPad, level);
    setEffect(s.grid, rowOf(bar, 0), kChPad1 + v, kXmFxSetPanning, kPadPan[v]);
    s.padSounding[v] = true;
    s.padPitch[v] = c.pad[v];
  }
}
void padRelease(ArrangeState& s, int bar, int row) {
  for (int v = 0; v < 3; ++v) {
    if (s.padSounding[v]) releaseNote(s.grid, rowOf(bar, row), kChPad1 + v);
    s.padSounding[v] = false;
  }
}

void bass(ArrangeState& s, int bar, Bass style, double level) {
  const int root = chordAtBar(bar).bass;
  switch (style) {
    case Bass::Whole:
      hit(s, kChBass, bar, 0, root, kInsBass, level);
      releaseNote(s.grid, rowOf(bar, 14), kChBass);
      break;
    case Bass::Eighths:
      for (int r = 0; r < 16; r += 2) {
        hit(s, kChBass, bar, r, root, kInsBass, r % 4 == 0 ? level : 0.8 * level);
        releaseNote(s.grid, rowOf(bar, r + 1), kChBass);
      }
      break;
    case Bass::OctaveEighths:
      for (int r = 0; r < 16; r += 2) {
        const bool up = r % 4 == 2;
        hit(s, kChBass, bar, r, up ? root + 12 : root, kInsBass, up ? 0.8 * level : level);
        releaseNote(s.grid, rowOf(bar, r + 1), kChBass);
      }
      break;
    case Bass::Stabs:
      for (int r = 0; r < 16; r += 4)
        hit(s, kChBass, bar, r, r % 8 == 4 ? root + 12 : root, kInsBassStab, level);
      break;
    case Bass::Rolling: {
      // Root on the beats, octave on the last sixteenth of each beat, fifth before beat 4.
      static constexpr int kSteps[16] = {0, -1, 0, 12, 0, -1, 0, 12, 0, -1, 7, 12, 0, -1, 12, 0};
      for (int r = 0; r < 16; ++r) {
        if (kSteps[r] < 0) continue;
        hit(s, kChBass, bar, r, root + kSteps[r], kInsBassStab, r % 4 == 0 ? level : 0.8 * level);
      }
      break;
    }
  }
}

void arp(ArrangeState& s, int bar, Arp style, double level) {
  const Chord& c = chordAtBar(bar);
  const int tones[4] = {c.arp[0], c.arp[1], c.arp[2], c.arp[0] + 12};
  static constexpr int kOrder[16] = {0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 2, 1, 2, 1};
  switch (style) {
    case Arp::Eighths:
      for (int r = 0; r < 16; r += 2)
        hit(s, kChArp, bar, r, tones[kOrder[r]], kInsArp, r % 4 == 0 ? level : 0.8 * level);
      break;
    case Arp::Sixteenths:
      for (int r = 0; r < 16; ++r) {
        hit(s, kChArp, bar, r, tones[kOrder[r]], kInsArp,
            r % 4 == 0   ? level
            : r % 2 == 0 ? 0.8 * level
                         : 0.65 * level);
      }
      break;
    case Arp::Stabs:
      // The whole chord on each beat, as a fast tracker arpeggio over the root (three octaves
      // above the bass, so the major or minor third and the fifth land on chord tones).
      for (int r = 0; r < 16; r += 4) {
        hit(s, kChArp, bar, r, c.bass + 36, kInsArp, level);
        setEffect(s.grid, rowOf(bar, r), kChArp, kXmFxArpeggio, c.minor ? 0x37 : 0x47);
      }
      break;
  }
}

// The harmony voice under a melody note: the next chord tone below it, or a diatonic third
// below when the note is a passing tone.
int harmonyBelow(int pitch, const Chord& c) {
  for (int p = pitch - 3; p > pitch - 10; --p) {
    for (int t : c.arp)
      if ((p - t) % 12 == 0) return p;
  }
  return diatonicShift(pitch, -2);
}

// A melody line from `bar` on. gate > 0 releases each note after that many rows; otherwise notes
// of four rows or more release on their last row, so phrases breathe.
void lead(ArrangeState& s, int bar, const char* text, double level, Lead style, int gate = 0) {
  for (const LineNote& n : parseLine(text)) {
    const int start = rowOf(bar, 0) + n.row;
    int release = -1;
    if (gate > 0 && n.length > gate) release = start + gate;
    if (gate == 0 && n.length >= 4) release = start + n.length - 1;
    const double accent = (n.row % 4 == 0) ? 1.0 : 0.85;
    playNote(s.grid, start, kChLead, n.pitch, kInsLead, volumeFor(s, kChLead, level * accent));
    if (release >= 0) releaseNote(s.grid, release, kChLead);
    if (style == Lead::Echo) {
      // A dotted-eighth echo, softer and to the right.
      playNote(s.grid, start + 3, kChEcho, n.pitch, kInsLead, volumeFor(s, kChEcho, 0.45 * level * accent));
      setEffect(s.grid, start + 3, kChEcho, kXmFxSetPanning, kEchoPan);
      if (release >= 0) releaseNote(s.grid, release + 3, kChEcho);
    } else if (style == Lead::Harmony) {
      const Chord& c = chordAtBar(start / kRowsPerBar);
      playNote(s.grid, start, kChEcho, harmonyBelow(n.pitch, c), kInsLead,
               volumeFor(s, kChEcho, 0.6 * level * accent));
      setEffect(s.grid, start, kChEcho, kXmFxSetPanning, kEchoPan);
      if (release >= 0) releaseNote(s.grid, release, kChEcho);
    }
  }
}

// Orders 0-7: pad alone, then arpeggio, hats, bass, kick, snare and at last the melody.
void introSection(ArrangeState& s) {
  for (int bar = 0; bar < 32; ++bar) {
    const int order = bar / 4;
    static constexpr double kPadLevel[8] = {0.55, 0.65, 0.7, 0.7, 0.65, 0.65, 0.6, 0.6};
    pad(s, bar, kPadLevel[order]);
    if (order == 1) arp(s, bar, Arp::Eighths, 0.3 + 0.05 * (bar % 4));
    if (order >= 2) arp(s, bar, Arp::Sixteenths, order < 4 ? 0.5 : 0.6);
    if (order == 2) hats(s, bar, 1, 0.5);
    if (order == 3 || order == 4) hats(s, bar, 2, 0.6);
    if (order >= 5) hats(s, bar, 3, 0.7);
    if (order == 3) bass(s, bar, Bass::Whole, 0.7);
    if (order == 4 || order == 5) bass(s, bar, Bass::Eighths, 0.8);
    if (order >= 6) bass(s, bar, Bass::OctaveEighths, 0.85);
    if (order == 4) {
      kick(s, bar, 0, 0.9);
      kick(s, bar, 8, 0.9);
    }
    if (order >= 5) fourOnTheFloor(s, bar, 0.95);
    if (order == 5) snare(s, bar, 12, 0.8);
    if (order >= 6) backbeat(s, bar, 0.85);
  }
  crash(s, 16, 0.7);
  crash(s, 24, 0.9);
  shortFill(s, 19, 0.8);
  shortFill(s, 23, 0.9);
  shortFill(s, 27, 0.9);
  lead(s, 24, kThemeA, 0.75, Lead::Plain);
  lead(s, 28, kThemeB, 0.8, Lead::Echo);
  tomFill(s, 31, 1.0);
  padRelease(s, 31, 8);
}

// Orders 8-11: every beat one hard hit of kick, bass and chord, with silence between.
void driveSection(ArrangeState& s) {
  for (int bar = 32; bar < 48; ++bar) {
    fourOnTheFloor(s, bar, 1.0);
    backbeat(s, bar, 0.75);
    bass(s, bar, Bass::Stabs, 0.9);
    arp(s, bar, Arp::Stabs, 0.7);
    if (bar >= 36) hats(s, bar, 1, 0.3);
  }
  crash(s, 32, 1.0);
  crash(s, 40, 0.9);
  lead(s, 40, kBeatLine, 0.7, Lead::Plain, 1);
  lead(s, 44, kBeatLine, 0.75, Lead::Plain, 1);
  tomFill(s, 47, 1.0);
}

// Orders 12-15: syncopated kick, ghost snares, sixteenth hats, rolling bass, riff and arpeggio.
void busySection(ArrangeState& s) {
  for (int bar = 48; bar < 64; ++bar) {
    fourOnTheFloor(s, bar, 0.95);
    if (bar % 2 == 1) kick(s, bar, 14, 0.7);
    backbeat(s, bar, 0.85);
    snare(s, bar, 7, 0.25);
    snare(s, bar, 10, 0.2);
    hats(s, bar, 4, 0.75);
    bass(s, bar, Bass::Rolling, 0.85);
    arp(s, bar, Arp::Sixteenths, 0.55);
    pad(s, bar, 0.4);
  }
  crash(s, 48, 1.0);
  crash(s, 56, 0.85);
  lead(s, 48, kRiffC, 0.75, Lead::Echo, 2);
  lead(s, 52, kRiffC, 0.75, Lead::Echo, 2);
  lead(s, 56, kThemeA, 0.8, Lead::Echo);
  lead(s, 60, kRiffC, 0.8, Lead::Echo, 2);
  shortFill(s, 55, 1.0);
  tomFill(s, 63, 1.0);
}

// Orders 16-19: the breakdown. Pads carry F, G, Em, Am; a slow melody with its echo; no drums
// until a soft roll leads back.
void breakdownSection(ArrangeState& s) {
  for (int bar = 64; bar < 80; ++bar) {
    const int order = bar / 4;
    pad(s, bar, 0.7);
    arp(s, bar, Arp::Eighths, order == 16 ? 0.3 : 0.38);
    if (order >= 17) bass(s, bar, Bass::Whole, 0.6);
    if (order >= 18) hats(s, bar, 1, 0.3);
  }
  crash(s, 64, 0.55);
  lead(s, 68, kThemeD1, 0.65, Lead::Echo);
  lead(s, 72, kThemeD2, 0.65, Lead::Echo);
  lead(s, 76, kThemeD1, 0.7, Lead::Echo);
  for (int r = 8; r < 16; ++r) snare(s, 79, r, 0.2 + 0.06 * (r - 8));
}

// Orders 20-23: the beat returns in half time and builds to a two-bar snare roll.
void riseSection(ArrangeState& s) {
  for (int bar = 80; bar < 96; ++bar) {
    const int order = bar / 4;
    pad(s, bar, 0.55);
    arp(s, bar, Arp::Sixteenths, 0.55);
    bass(s, bar, order == 20 ? Bass::Eighths : Bass::OctaveEighths, 0.8);
    if (order == 20) {
      kick(s, bar, 0, 0.9);
      kick(s, bar, 8, 0.9);
    } else {
      fourOnTheFloor(s, bar, 0.95);
    }
    hats(s, bar, order == 20 ? 1 : order == 21 ? 2 : 3, 0.7);
    if (order == 21) snare(s, bar, 12, 0.8);
    if (order >= 22 && bar < 94) backbeat(s, bar, 0.85);
  }
  crash(s, 80, 0.7);
  crash(s, 88, 0.85);
  lead(s, 84, kThemeA, 0.65, Lead::Plain);
  lead(s, 88, kThemeB, 0.75, Lead::Echo);
  lead(s, 92, kThemeA, 0.8, Lead::Echo);
  snareRoll(s, 94, 0.3, 1.0);
}

// Orders 24-27 (full energy) and 28-31 (finale): everything at once; the finale doubles the
// melody a third below and closes on A minor while the volume fades from row 38 of order 31.
void fullSections(ArrangeState& s) {
  for (int bar = 96; bar < 128; ++bar) {
    const bool lastBar = bar == 127;
    pad(s, bar, 0.5);
    if (lastBar) {
      kick(s, bar, 0, 1.0);
      bass(s, bar, Bass::Whole, 0.85);
      continue;
    }
    fourOnTheFloor(s, bar, 1.0);
    backbeat(s, bar, 0.9);
    snare(s, bar, 7, 0.25);
    if (bar % 2 == 1) snare(s, bar, 15, 0.3);
    hats(s, bar, 4, 0.8);
    bass(s, bar, Bass::OctaveEighths, 0.85);
    arp(s, bar, Arp::Sixteenths, 0.6);
  }
  for (int bar = 96; bar < 128; bar += 4) crash(s, bar, 1.0);
  lead(s, 96, kThemeA, 0.85, Lead::Echo);
  lead(s, 100, kThemeB, 0.85, Lead::Echo);
  lead(s, 104, kThemeA, 0.85, Lead::Echo);
  lead(s, 108, kThemeB, 0.9, Lead::Echo);
  shortFill(s, 103, 1.0);
  tomFill(s, 111, 1.0);
  lead(s, 112, kThemeA, 0.85, Lead::Harmony);
  lead(s, 116, kThemeB, 0.85, Lead::Harmony);
  lead(s, 120, kThemeA, 0.9, Lead::Harmony);
  shortFill(s, 119, 1.0);
  lead(s, 124, kCoda, 0.9, Lead::Harmony);
  shortFill(s, 123, 1.0);
}

// Each section's loudness as a global volume command on its first row (the tom channel's effect
// column is otherwise unused).
void sectionGains(ArrangeState& s) {
  for (int i = 0; i < 7; ++i) {
    setEffect(s.grid, kSectionFirstOrder[i] * kRowsPerOrder, kChTom, kXmFxSetGlobalVolume,
              static_cast<std::uint8_t>(s.mix.sectionGain[i]));
  }
}

// The end fade: the global volume falls in a straight line from row 38 to silence at row 63.
void endFade(ArrangeState& s) {
  const int first = (kSongOrders - 1) * kRowsPerOrder;
  const double from = s.mix.sectionGain[6];
  for (int r = kFadeStartRow; r < kRowsPerOrder; ++r) {
    const int steps = kRowsPerOrder - kFadeStartRow;  // 26 rows to silence
    const int volume = static_cast<int>(pmath::lround(from * (kRowsPerOrder - 1 - r) / (steps - 1)));
    setEffect(s.grid, first + r, kChTom, kXmFxSetGlobalVolume, static_cast<std::uint8_t>(volume));
  }
}

}  // namespace

void arrangeSong(ArrangeState& state) {
  introSection(state);
  driveSection(state);
  busySection(state);
  breakdownSection(state);
  riseSection(state);
  fullSections(state);
  sectionGains(state);
  endFade(state);
}

}  // namespace marovel::forge
