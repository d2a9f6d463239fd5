// curves.cpp: the cubic Bezier evaluator, camera tracks and key rings.
#include "engine3d/curves.hpp"

#include <cmath>

#include "core/exact.hpp"

namespace marovel::engine3d {

namespace {
using Ext = core::Extended;

// One coordinate of a stored point, picked by index 0, 1, 2.
float coordinate(const TrackPoint& p, int axis) {
  return axis == 0 ? p.first : (axis == 1 ? p.second : p.third);
}

float coordinate(const core::Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
}  // namespace

// u and B stay in Extended; A alone is rounded to a float before the final sum.
float cubicBezier(float t, float p0, float d0, float d1, float p3) {
  const Ext one = 1.0f;
  const Ext three = 3.0f;
  const Ext u = one - t;
  const Ext uu = u * u;
  const Ext tt = Ext{t} * t;
  const float a = static_cast<float>((three * t * (Ext{p0} + d0) + u * p0) * uu);
  const Ext b = (three * u * (Ext{p3} - d1) + Ext{t} * p3) * tt;
  return static_cast<float>(b + a);
}

void evaluateCameraTrack(const CameraTrack& track, float time, core::Vector3& result) {
  const int k = static_cast<int>(static_cast<std::uint32_t>(core::floorToInt(time)) & 31u);
  const float f = static_cast<float>(Ext{time} - core::extmath::trunc(Ext{time}));
  const TrackPoint* p = &track.points[3 * k];
  float value[3];
  for (int axis = 0; axis < 3; ++axis) {
    const float p0 = coordinate(p[0], axis);
    const float p1 = coordinate(p[1], axis);
    const float p2 = coordinate(p[2], axis);
    const float p3 = coordinate(p[3], axis);
    value[axis] = cubicBezier(f, p0, static_cast<float>(Ext{p1} - p0), static_cast<float>(Ext{p3} - p2), p3);
  }
  // The tracks store the vertical axis third: exchange the second and third coordinates.
  core::vectorOperations.vectorSet(result, value[0], value[2], value[1]);
}

void sampleKeyRing(const KeyRing& ring, int perArc, core::Vector3* points) {
  const int count = 8 * perArc;
  for (int i = 0; i < count; ++i) {
    const int k = (i / perArc) & 7;
    const float t = static_cast<float>(i % perArc) / static_cast<float>(perArc);
    const core::Vector3& k0 = ring.keys[k];
    const core::Vector3& k1 = ring.keys[(k + 1) & 7];
    const core::Vector3& k3 = ring.keys[(k + 3) & 7];
    const core::Vector3& k2 = ring.keys[(k + 2) & 7];
    float value[3];
    for (int axis = 0; axis < 3; ++axis)
      value[axis] = cubicBezier(t, coordinate(k0, axis), coordinate(k1, axis), coordinate(k3, axis),
                                coordinate(k2, axis));
    core::vectorOperations.vectorSet(points[i], value[0], value[1], value[2]);
  }
}

}  // namespace marovel::engine3d
