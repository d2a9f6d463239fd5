// tiny_xm.hpp: writes a small, valid FastTracker 2 module for tests: a few orders of short
// patterns, one looped square-wave instrument struck on row 0 of every pattern.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace marovel::testing {

struct TinyXmSpec {
  int orders = 4;         // entries of the order list (one pattern each)
  int rows = 4;           // rows per pattern
  int speed = 3;          // ticks per row
  int bpm = 125;          // 125 BPM: a tick is 20 ms
  bool withSound = true;  // strike the instrument on row 0 of every pattern
  int volume = 64;        // sample volume 0..64
};

namespace detail {
inline void put8(std::vector<std::uint8_t>& v, int x) { v.push_back(static_cast<std::uint8_t>(x)); }
inline void put16(std::vector<std::uint8_t>& v, int x) {
  put8(v, x & 0xFF);
  put8(v, (x >> 8) & 0xFF);
}
inline void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  put16(v, static_cast<int>(x & 0xFFFF));
  put16(v, static_cast<int>(x >> 16));
}
inline void putText(std::vector<std::uint8_t>& v, const std::string& s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) put8(v, i < s.size() ? s[i] : 0);
}
}  // namespace detail

// The module file's bytes.
inline std::vector<std::uint8_t> makeTinyXm(const TinyXmSpec& spec) {
  using namespace detail;
  std::vector<std::uint8_t> v;
  const int channels = 2;
  putText(v, "Extended Module: ", 17);
  putText(v, "tiny", 20);
  put8(v, 0x1A);
  putText(v, "marovel tests", 20);
  put16(v, 0x0104);
  put32(v, 276);  // header size, counted from this field
  put16(v, spec.orders);
  put16(v, 0);  // restart position
  put16(v, channels);
  put16(v, spec.orders);  // one pattern per order
  put16(v, 1);            // instruments
  put16(v, 1);            // linear frequency table
  put16(v, spec.speed);
  put16(v, spec.bpm);
  for (int i = 0; i < 256; ++i) put8(v, i < spec.orders ? i : 0);

  for (int p = 0; p < spec.orders; ++p) {
    std::vector<std::uint8_t> data;
    for (int r = 0; r < spec.rows; ++r) {
      for (int c = 0; c < channels; ++c) {
        if (spec.withSound && r == 0 && c == 0) {
          put8(data, 0x80 | 0x01 | 0x02);  // packed: note and instrument follow
          put8(data, 49);                  // C-4
          put8(data, 1);
        } else {
          put8(data, 0x80);  // empty
        }
      }
    }
    put32(v, 9);
    put8(v, 0);
    put16(v, spec.rows);
    put16(v, static_cast<int>(data.size()));
    v.insert(v.end(), data.begin(), data.end());
  }

  // One instrument with one sample: a looped square wave, 8-bit, delta-encoded.
  const int sampleLength = 100;
  put32(v, 263);
  putText(v, "square", 22);
  put8(v, 0);
  put16(v, 1);
  put32(v, 40);
  for (int i = 0; i < 96; ++i) put8(v, 0);  // every note plays sample 0
  for (int i = 0; i < 96; ++i) put8(v, 0);  // envelopes (unused)
  for (int i = 0; i < 14; ++i) put8(v, 0);  // point counts, sustain/loop points, types, vibrato
  put16(v, 0);                              // fadeout
  for (int i = 0; i < 22; ++i) put8(v, 0);  // reserved
  // The instrument header above is 263 bytes: 4 + 22 + 1 + 2 + 4 + 96 + 96 + 14 + 2 + 22.
  put32(v, sampleLength);
  put32(v, 0);             // loop start
  put32(v, sampleLength);  // loop length
  put8(v, spec.volume);
  put8(v, 0);    // finetune
  put8(v, 1);    // forward loop, 8-bit
  put8(v, 128);  // panning
  put8(v, 0);    // relative note
  put8(v, 0);    // reserved
  putText(v, "square", 22);
  int previous = 0;
  for (int i = 0; i < sampleLength; ++i) {
    const int value = (i < sampleLength / 2) ? 100 : -100;
    put8(v, (value - previous) & 0xFF);
    previous = value;
  }
  return v;
}

}  // namespace marovel::testing
