// sine_path.hpp: looping two-term curves (a rounded sine term plus a rounded cosine term of a
// phase) in eleven patterns, and the integer point rotation that sways scene C's rings.
// Pure functions; nothing is kept.
#pragma once

#include <cstdint>

namespace marovel::effects {

// Horizontal path value of pattern p (1..11) at phase t with amplitude a, cut to 16 bits.
std::int16_t sinePathX(std::int16_t t, std::int16_t p, std::int16_t a);

// Vertical path value of pattern p (1..11) at phase t with amplitude a, cut to 16 bits.
std::int16_t sinePathY(std::int16_t t, std::int16_t p, std::int16_t a);

// sinePathX centred on the screen's middle column (+320), cut to 16 bits.
std::int16_t sineScreenX(std::int16_t t, std::int16_t p, std::int16_t a);

struct RotatedPoint {
  std::int32_t x;
  std::int32_t y;
};

// Turns (x, y) by angle degrees the way the ring tunnel wants it: rx = x sin + y cos,
// ry = x cos - y sin, so angle 0 swaps the coordinates.
RotatedPoint rotatePoint(std::int32_t x, std::int32_t y, std::int32_t angle);

}  // namespace marovel::effects
