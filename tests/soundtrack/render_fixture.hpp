// render_fixture.hpp: the composed soundtrack rendered once per test program with libopenmpt,
// at 44.1 kHz stereo float, with the order libopenmpt reports for every block of 441 frames.
#pragma once

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "soundtrack.hpp"

namespace marovel::forge::testing {

inline constexpr int kRenderRate = 44100;
inline constexpr std::size_t kBlock = 441;        // 10 ms
inline constexpr double kSecondsPerRow = 0.12;    // speed 6 at 125 BPM
inline constexpr std::size_t kLevelWindow = 882;  // 20 ms, what the presentation's level reads

struct RenderedSong {
  std::vector<std::uint8_t> bytes;
  std::vector<float> left, right;
  std::vector<int> blockOrder;  // order reported after each 10 ms block
  double durationSeconds = 0;
  int orders = 0;
};

// Renders the song on first use; later calls return the same rendering.
inline const RenderedSong& renderedSong() {
  static const RenderedSong song = [] {
    RenderedSong s;
    s.bytes = composeSoundtrack();
    openmpt::module mod(s.bytes);
    s.durationSeconds = mod.get_duration_seconds();
    s.orders = mod.get_num_orders();
    std::vector<float> l(kBlock), r(kBlock);
    for (;;) {
      const std::size_t n = mod.read(kRenderRate, kBlock, l.data(), r.data());
      if (n == 0) break;
      s.left.insert(s.left.end(), l.begin(), l.begin() + static_cast<std::ptrdiff_t>(n));
      s.right.insert(s.right.end(), r.begin(), r.begin() + static_cast<std::ptrdiff_t>(n));
      s.blockOrder.push_back(mod.get_current_order());
    }
    return s;
  }();
  return song;
}

// First frame of a row of the song (rows counted from order 0, row 0).
inline std::size_t frameOfRow(double row) {
  return static_cast<std::size_t>(std::llround(row * kSecondsPerRow * kRenderRate));
}

// Peak of both channels over [first, last).
inline double peakOf(const RenderedSong& s, std::size_t first, std::size_t last) {
  double p = 0;
  last = std::min(last, s.left.size());
  for (std::size_t i = first; i < last; ++i) {
    p = std::max(p, static_cast<double>(std::max(std::fabs(s.left[i]), std::fabs(s.right[i]))));
  }
  return p;
}

// RMS of both channels over [first, last), in dBFS.
inline double rmsDb(const RenderedSong& s, std::size_t first, std::size_t last) {
  double sum = 0;
  last = std::min(last, s.left.size());
  for (std::size_t i = first; i < last; ++i) {
    sum += static_cast<double>(s.left[i]) * s.left[i] + static_cast<double>(s.right[i]) * s.right[i];
  }
  return 10.0 * std::log10(sum / (2.0 * static_cast<double>(last - first)) + 1e-20);
}

inline double toDb(double amplitude) { return 20.0 * std::log10(amplitude + 1e-12); }

// 20 ms peak levels, one per 10 ms step, over [first, last).
inline std::vector<double> levelWindows(const RenderedSong& s, std::size_t first, std::size_t last) {
  std::vector<double> levels;
  for (std::size_t w = first; w + kLevelWindow <= last; w += kBlock) {
    levels.push_back(peakOf(s, w, w + kLevelWindow));
  }
  return levels;
}

}  // namespace marovel::forge::testing
