// synth_drums.cpp: kick, snare, hats and crash built from sines, squares and seeded noise.
// Every one-shot ends with a short fade so its last value is zero and the sample stops cleanly.
#include "synth_drums.hpp"

#include <algorithm>
#include <cmath>

#include "core/portable_math.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

std::size_t framesFor(double seconds) {
  return static_cast<std::size_t>(pmath::lround(seconds * kSynthRate));
}

// Second-order high-pass (or low-pass) section, RBJ cookbook form, run in place.
void biquad(std::vector<double>& x, double cutoff, double q, bool highPass) {
  const double w = kTwoPi * cutoff / kSynthRate;
  const double alpha = pmath::sin(w) / (2.0 * q);
  const double cw = pmath::cos(w);
  double b0, b1, b2;
  if (highPass) {
    b0 = (1.0 + cw) / 2.0;
    b1 = -(1.0 + cw);
    b2 = b0;
  } else {
    b0 = (1.0 - cw) / 2.0;
    b1 = 1.0 - cw;
    b2 = b0;
  }
  const double a0 = 1.0 + alpha, a1 = -2.0 * cw, a2 = 1.0 - alpha;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (double& v : x) {
    const double y = (b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
    x2 = x1;
    x1 = v;
    y2 = y1;
    y1 = y;
    v = y;
  }
}

// Linear fade to zero over the last `seconds` of the signal.
void fadeTail(std::vector<double>& x, double seconds) {
  const std::size_t n = std::min(x.size(), framesFor(seconds));
  for (std::size_t i = 0; i < n; ++i) {
    x[x.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(n);
  }
}

// The metallic part of a hat: six square waves at unrelated frequencies.
double metalCluster(double t) {
  static constexpr double kFreqs[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  double s = 0;
  for (double f : kFreqs) s += std::fmod(t * f * 2.7, 1.0) < 0.5 ? 1.0 : -1.0;
  return s / 6.0;
}

}  // namespace

double nextNoise(NoiseSource& noise) {
  std::uint32_t x = noise.state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  noise.state = x;
  return static_cast<double>(x) / 2147483648.0 - 1.0;
}

std::vector<std::int16_t> toPcm16(const std::vector<double>& signal, double peak) {
  double top = 0;
  for (double v : signal) top = std::max(top, std::fabs(v));
  const double gain = top > 0 ? peak * 32767.0 / top : 0.0;
  std::vector<std::int16_t> out(signal.size());
  for (std::size_t i = 0; i < signal.size(); ++i) {
    const long v = pmath::lround(signal[i] * gain);
    out[i] = static_cast<std::int16_t>(std::clamp<long>(v, -32767, 32767));
  }
  return out;
}

std::vector<std::int16_t> synthKick() {
  std::vector<double> x(framesFor(0.40));
  NoiseSource noise{0x1234567u};
  double phase = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / kSynthRate;
    const double freq = 48.0 + 110.0 * pmath::exp(-t / 0.035) + 240.0 * pmath::exp(-t / 0.005);
    const double body = pmath::sin(phase) * (t < 0.03 ? 1.0 : pmath::exp(-(t - 0.03) / 0.13));
    phase += kTwoPi * freq / kSynthRate;
    const double click = nextNoise(noise) * 0.25 * pmath::exp(-t / 0.0015);
    // A gentle saturation thickens the body and rounds the first swing; a 0.3 ms ramp keeps the
    // first value near zero.
    x[i] = std::min(1.0, t / 0.0003) * pmath::tanh(1.8 * (body + click)) / pmath::tanh(1.8);
  }
  fadeTail(x, 0.03);
  return toPcm16(x, 0.97);
}

std::vector<std::int16_t> synthSnare() {
  std::vector<double> x(framesFor(0.30));
  std::vector<double> n(x.size());
  NoiseSource noise{0x51A4E5u};
  for (double& v : n) v = nextNoise(noise);
  biquad(n, 1400.0, 0.7, true);
  biquad(n, 9000.0, 0.7, false);
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / kSynthRate;
    const double tone = 0.55 * pmath::sin(kTwoPi * 185.0 * t) * pmath::exp(-t / 0.045) +
                        0.30 * pmath::sin(kTwoPi * 330.0 * t) * pmath::exp(-t / 0.03);
    const double attack = std::min(1.0, t / 0.0008);
    x[i] = attack * (tone + 1.1 * n[i] * pmath::exp(-t / 0.075));
    x[i] = pmath::tanh(1.4 * x[i]);
  }
  fadeTail(x, 0.04);
  return toPcm16(x, 0.95);
}

std::vector<std::int16_t> synthHat(bool open) {
  const double length = open ? 0.40 : 0.09;
  const double decay = open ? 0.13 : 0.018;
  std::vector<double> x(framesFor(length));
  NoiseSource noise{open ? 0x0BE4A7u : 0xC105EDu};
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / kSynthRate;
    x[i] = 0.65 * nextNoise(noise) + 0.35 * metalCluster(t);
  }
  biquad(x, 7000.0, 0.8, true);
  biquad(x, 7000.0, 0.8, true);
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / kSynthRate;
    x[i] *= std::min(1.0, t / 0.0005) * pmath::exp(-t / decay);
  }
  fadeTail(x, open ? 0.05 : 0.01);
  return toPcm16(x, 0.9);
}

std::vector<std::int16_t> synthCrashLoop() {
  const std::size_t loop = 22050;  // half a second of cymbal body
  const std::size_t overlap = 2048;
  std::vector<double> raw(loop + overlap);
  NoiseSource noise{0xC7A5Au};
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const double t = static_cast<double>(i) / kSynthRate;
    raw[i] = 0.8 * nextNoise(noise) + 0.2 * metalCluster(t * 1.31);
  }
  biquad(raw, 3800.0, 0.7, true);
  biquad(raw, 14000.0, 0.7, false);
  // The loop's first `overlap` frames fade from the stretch that follows the loop's end into the
  // loop's own start (equal power), so the wrap from the last frame to the first is seamless.
  std::vector<double> x(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(loop));
  for (std::size_t i = 0; i < overlap; ++i) {
    const double w = static_cast<double>(i) / static_cast<double>(overlap);
    x[i] = raw[i] * pmath::sin(w * kTwoPi / 4.0) + raw[loop + i] * pmath::cos(w * kTwoPi / 4.0);
  }
  return toPcm16(x, 0.9);
}

}  // namespace marovel::forge
