// synth_drums.hpp: the drum sounds of the soundtrack, synthesised at 44,100 Hz in 16 bits.
// Noise comes from a seeded generator kept in NoiseSource, so every run gives the same samples.
#pragma once

#include <cstdint>
#include <vector>

namespace marovel::forge {

inline constexpr double kSynthRate = 44100.0;

// A xorshift32 white-noise generator; equal seeds give equal streams.
struct NoiseSource {
  std::uint32_t state = 0x2545F491u;
};

// Next value of the stream, uniform in [-1, 1).
double nextNoise(NoiseSource& noise);

// Converts to 16-bit PCM with the largest magnitude scaled to peak (0..1) of full scale.
std::vector<std::int16_t> toPcm16(const std::vector<double>& signal, double peak);

// Kick drum: a sine swept from about 400 Hz down to 48 Hz, with a short click; 0.4 s.
std::vector<std::int16_t> synthKick();

// Snare drum: two decaying tones under band-limited noise; 0.3 s.
std::vector<std::int16_t> synthSnare();

// Hi-hat: high-passed noise with a metallic square-wave cluster; closed 0.09 s or open 0.4 s.
std::vector<std::int16_t> synthHat(bool open);

// Crash cymbal body: high-passed noise whose end crossfades into its start, meant to loop
// as a whole under a decaying volume envelope.
std::vector<std::int16_t> synthCrashLoop();

}  // namespace marovel::forge
