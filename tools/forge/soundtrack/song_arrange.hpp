// song_arrange.hpp: the arrangement — which part plays what, bar by bar, in seven sections.
// Sections by order: 0-7 intro that builds, 8-11 separated hits on every beat, 12-15 busy
// rhythm, 16-19 breakdown on pads, 20-23 the rise, 24-27 full energy, 28-31 finale and fade.
#pragma once

#include "song_score.hpp"

namespace marovel::forge {

// Mix level of each channel: the volume column written is the part's dynamic (0..1) times
// this times 64, so the balance between parts is set here in one place.
struct SongMix {
  double channel[kSongChannels] = {
      1.00,              // kick
      1.00,              // snare
      0.55,              // hat
      0.80,              // bass
      0.80,              // lead
      0.62,              // echo and harmony
      0.60,              // arpeggio
      0.50, 0.50, 0.50,  // pad voices
      0.55,              // crash
      0.60,              // toms
  };
  // Global volume (0..64) from the first order of each section on: the sections' loudness,
  // set so that the beats of every section peak a little under full scale.
  int sectionGain[7] = {52, 60, 48, 54, 54, 48, 48};
};

// What the arrangement keeps while it walks the bars: the grid, and which pad voices sound.
struct ArrangeState {
  SongGrid grid;
  SongMix mix;
  bool padSounding[3] = {false, false, false};
  int padPitch[3] = {0, 0, 0};
};

// Writes the whole song into state.grid.
void arrangeSong(ArrangeState& state);

// The first row of the fade to silence in the last order.
inline constexpr int kFadeStartRow = 38;

// First order of each of the seven sections.
inline constexpr int kSectionFirstOrder[7] = {0, 8, 12, 16, 20, 24, 28};

}  // namespace marovel::forge
