// flights.cpp: the camera paths of the two worlds: a loop over the gear field that looks ahead
// along itself, and the flight along the flywheel shaft through its wheels' windows.
#include <vector>

#include "camera_paths.hpp"
#include "core/portable_math.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

Path gearFieldFlight() {
  return [](double s) {
    const double t = 2 * kPi * s / kLoop;
    return Vec3{330 * pmath::cos(t) + 70 * pmath::cos(2 * t), 40 + 12 * pmath::sin(3 * t),
                260 * pmath::sin(t) - 60 * pmath::sin(2 * t)};
  };
}

Path gearFieldLook() {
  const Path flight = gearFieldFlight();
  return [flight](double s) {
    // Far enough ahead that the view glides over the field instead of looking straight down.
    const Vec3 ahead = flight(s + 3.5);
    return Vec3{ahead.x, 2 + 8 * pmath::sin(2 * kPi * s * 2 / kLoop), ahead.z};
  };
}

Path flywheelShaftFlight() {
  // The flight, one knot per key: outside, the machine whole from its front left (keys 1 to 3),
  // straight at the first wheel and through the window between two of its spokes (about key 4.7),
  // along the shaft through the open bay of ring frames, the caged housing and the second bay,
  // one section every 8 seconds (180 units a key), and up to the second wheel's window (key 13.3);
  // then out and back along the outside of the machine to the start, the machine always in view.
  return knotPath({
      {-360, 135, -330},                                                           // 0
      {-330, 125, -330}, {-185, 105, -345}, {-30, 66, -230},   {0, 52, -130},      // 1 .. 4
      {0, 50, 54},       {0, 46, 234},      {6, 54, 414},      {0, 48, 594},       // 5 .. 8
      {-6, 52, 774},     {0, 47, 954},      {5, 53, 1134},     {0, 50, 1314},      // 9 .. 12
      {0, 50, 1494},     {0, 68, 1720},     {160, 100, 1760},  {290, 170, 1680},   // 13 .. 16
      {290, 170, 1500},  {290, 140, 1280},  {280, 120, 1060},  {290, 140, 840},    // 17 .. 20
      {280, 170, 620},   {290, 150, 400},   {270, 130, 180},   {250, 120, -20},    // 21 .. 24
      {200, 140, -220},  {90, 180, -380},   {-60, 200, -460},  {-200, 190, -480},  // 25 .. 28
      {-300, 170, -450}, {-350, 150, -400}, {-350, 140, -360},                     // 29 .. 31
  });
}

Path flywheelShaftLook() {
  // Where the camera looks, one target per key.
  return knotPath({
      {0, 0, 120},                                                 // 0
      {0, 0, 120},   {0, 10, 60},   {0, 40, 0},    {0, 48, 120},   // 1 .. 4
      {0, 40, 300},  {0, 36, 470},  {0, 40, 650},  {0, 36, 830},   // 5 .. 8
      {0, 40, 1010}, {0, 36, 1190}, {0, 40, 1370}, {0, 40, 1550},  // 9 .. 12
      {0, 46, 1730}, {0, 20, 1950}, {0, 0, 1900},  {0, 0, 1550},   // 13 .. 16
      {0, 0, 1250},  {0, 0, 1030},  {0, 0, 810},   {0, 0, 590},    // 17 .. 20
      {0, 0, 370},   {0, 0, 150},   {0, 0, 60},    {0, 0, 30},     // 21 .. 24
      {0, 0, 20},    {0, 0, 20},    {0, 0, 40},    {0, 0, 60},     // 25 .. 28
      {0, 0, 100},   {0, 0, 120},   {0, 0, 120},                   // 29 .. 31
  });
}

}  // namespace marovel::forge
