// curves.hpp: the cubic Bezier evaluator and its two users, camera tracks and key rings.
// A CameraTrack holds 32 cubic segments through 101 stored points and repeats every 32 time units;
// a KeyRing lays out swarm points on eight arcs through eight key points.
// Points are stored through core's vector-operation table (core::installMathOperations first).
#pragma once

#include "core/math.hpp"

namespace marovel::engine3d {

inline constexpr int kTrackPoints = 101;
inline constexpr int kTrackSegments = 32;

// One stored track point: first, second, third coordinate as in the key file.
struct TrackPoint {
  float first, second, third;
};

// 101 points, 1212 bytes, laid out exactly like one half of a key file.
struct CameraTrack {
  TrackPoint points[kTrackPoints];
};

static_assert(sizeof(TrackPoint) == 12);
static_assert(sizeof(CameraTrack) == 1212);

// Eight key points (x, y, z used), indexed with wrap-around.
struct KeyRing {
  core::Vector3 keys[8];
};

// The cubic Bezier through p0, p0 + d0, p3 - d1, p3 at parameter t.
float cubicBezier(float t, float p0, float d0, float d1, float p3);

// The point of the track at time (segment floor(time) & 31, fraction time - trunc(time)); the
// track's second and third coordinates become result's z and y. result.w is left alone.
void evaluateCameraTrack(const CameraTrack& track, float time, core::Vector3& result);

// Fills 8 * perArc points (perArc 16 or 8): arc k starts at K[k] and heads for K[k + 2].
void sampleKeyRing(const KeyRing& ring, int perArc, core::Vector3* points);

}  // namespace marovel::engine3d
