// synth_tones.hpp: the pitched sounds of the soundtrack as seamless loops.
// Each waveform is built by adding harmonics, so a loop holds a whole number of cycles of every
// partial and wraps without a click. Cycle lengths are powers of two; tonalTuning gives the
// relative note that puts every one of them in tune with the others.
#pragma once

#include <cstdint>
#include <vector>

#include "xm_writer.hpp"

namespace marovel::forge {

// Relative note and finetune for a loop of `cycleLength` frames holding one cycle of the note
// that C-4 should sound. All tonal samples share finetune 0, so they agree to the cent.
XmTuning tonalTuning(int cycleLength);

// Bass: a saw through a resonant low-pass with a sine under it; one cycle of 512 frames.
std::vector<std::int16_t> synthBassCycle();

// Lead: a 25 % pulse blended with a saw, gently low-passed; one cycle of 256 frames.
std::vector<std::int16_t> synthLeadCycle();

// Arpeggio pluck: a soft square; one cycle of 128 frames.
std::vector<std::int16_t> synthArpCycle();

// Pad: three saws detuned by ±1/160 of their pitch, low-passed. 160 cycles of 64 frames
// (10,240 frames), within which the detuned saws complete 159 and 161 cycles.
std::vector<std::int16_t> synthPadLoop();

// Cycle length of the pad's centre saw; the pad loop spans kPadCycles of them.
inline constexpr int kPadCycleLength = 64;
inline constexpr int kPadCycles = 160;

}  // namespace marovel::forge
