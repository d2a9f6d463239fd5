// synth_tones.cpp: additive synthesis of the single-cycle and short-loop instruments.
// A partial h of a loop with c cycles completes h·c whole periods over the loop, so loops are
// exactly periodic; partials at or above half the loop's frame count are left out (no aliasing).
#include "synth_tones.hpp"

#include <cmath>

#include "core/portable_math.hpp"
#include "synth_drums.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// Magnitude of a two-pole low-pass at harmonic h, with cutoff c (in harmonics) and resonance q.
double lowPass(double h, double c, double q) {
  const double r = h / c;
  return 1.0 / std::sqrt((1.0 - r * r) * (1.0 - r * r) + (r / q) * (r / q));
}

// Adds a band-limited wave with `cycles` periods over the buffer; amp(h) gives each partial's
// amplitude and may be negative to flip its phase.
template <typename Amp>
void addPartials(std::vector<double>& x, int cycles, double phase, Amp amp) {
  const auto n = static_cast<int>(x.size());
  for (int h = 1; h * cycles < n / 2; ++h) {
    const double a = amp(h);
    if (a == 0.0) continue;
    const double step = kTwoPi * h * cycles / n;
    const double offset = kTwoPi * h * phase;
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] += a * pmath::sin(step * i + offset);
  }
}

// Amplitude of partial h of a pulse with the given duty cycle.
double pulsePartial(int h, double duty) {
  return 2.0 / (h * kTwoPi / 2.0) * pmath::sin(kTwoPi / 2.0 * h * duty);
}

}  // namespace

XmTuning tonalTuning(int cycleLength) {
  // C-4 at relative note 36 with a 256-frame cycle sounds 8363·8/256 = 261.3 Hz (C4 a shade
  // under 440 Hz tuning); other powers of two move it by whole octaves.
  int octaves = 0;
  for (int n = 256; n < cycleLength; n *= 2) ++octaves;
  for (int n = 256; n > cycleLength; n /= 2) --octaves;
  XmTuning t;
  t.relativeNote = static_cast<std::int8_t>(36 + 12 * octaves);
  t.finetune = 0;
  return t;
}

std::vector<std::int16_t> synthBassCycle() {
  std::vector<double> x(512, 0.0);
  addPartials(x, 1, 0.0, [](int h) { return lowPass(h, 9.0, 2.2) / h; });
  addPartials(x, 1, 0.0, [](int h) { return h == 1 ? 0.6 : 0.0; });
  return toPcm16(x, 0.92);
}

std::vector<std::int16_t> synthLeadCycle() {
  std::vector<double> x(256, 0.0);
  addPartials(x, 1, 0.0,
              [](int h) { return (0.7 * pulsePartial(h, 0.25) + 0.5 / h) * lowPass(h, 16.0, 1.1); });
  return toPcm16(x, 0.92);
}

std::vector<std::int16_t> synthArpCycle() {
  std::vector<double> x(128, 0.0);
  addPartials(x, 1, 0.0, [](int h) { return pulsePartial(h, 0.5) * lowPass(h, 12.0, 0.9); });
  return toPcm16(x, 0.92);
}

std::vector<std::int16_t> synthPadLoop() {
  std::vector<double> x(static_cast<std::size_t>(kPadCycleLength) * kPadCycles, 0.0);
  // The three saws start at unrelated phases, so they never line up into a spike.
  const int cycles[3] = {kPadCycles - 1, kPadCycles, kPadCycles + 1};
  const double phases[3] = {0.13, 0.57, 0.81};
  for (int s = 0; s < 3; ++s) {
    addPartials(x, cycles[s], phases[s],
                [](int h) { return 1.0 / (h * std::sqrt(1.0 + (h / 5.0) * (h / 5.0))); });
  }
  return toPcm16(x, 0.9);
}

}  // namespace marovel::forge
