// wire_scene.cpp: the animated wire scenes' camera placement, face walk and edge drawing.
#include "engine3d/wire_scene.hpp"

#include <algorithm>
#include <cmath>

#include "core/bounded.hpp"
#include "core/exact.hpp"
#include "engine3d/curves.hpp"

namespace marovel::engine3d {

using draw::drawGlowLine;
using draw::fixed16_t;
using draw::glow8_t;
using draw::glowLineOffScreen;
using draw::kFixOne;

namespace {

constexpr core::Extended kFadePerUnit = 96.0L;
// 32,767 pixels in 24.8: projected ends at or beyond this drop the edge.
constexpr std::int32_t kProjectedLimit = 8388352;
constexpr std::int32_t kCentreX = 320 * kFixOne;
constexpr std::int32_t kCentreY = 240 * kFixOne;

inline std::int32_t wrap(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// Depth 1.01 in double: within 2^-53 of the Extended constant.
const double kNearCutDouble = static_cast<double>(kNearCut);

inline bool beyondLimit(std::int32_t v) { return v >= kProjectedLimit || v <= -kProjectedLimit; }

// The two projected ends as 16.16 screen positions, or false when an end lies beyond 32,767 pixels
// or the line lies wholly off screen (it draws nothing then).
inline bool screenEnds(const core::ProjectedVertex& pa, const core::ProjectedVertex& pb, fixed16_t& xA,
                       fixed16_t& yA, fixed16_t& xB, fixed16_t& yB) {
  if (beyondLimit(pa.x) || beyondLimit(pa.y) || beyondLimit(pb.x) || beyondLimit(pb.y)) return false;
  // 24.8 offsets around the centre (320, 240), y pointing down, as 16.16 screen positions; the
  // sums wrap in 32 bits like the fixed-point maths they stand for.
  xA = wrap(std::int64_t{pa.x} * 256 + kCentreX), yA = wrap(kCentreY - std::int64_t{pa.y} * 256);
  xB = wrap(std::int64_t{pb.x} * 256 + kCentreX), yB = wrap(kCentreY - std::int64_t{pb.y} * 256);
  // Most edges of a scene lie off screen: they are dropped before their intensities are worked out.
  return !glowLineOffScreen(xA, yA, xB, yB);
}

// True when drawWireEdge would draw nothing for the edge from a to b and change nothing: both
// ends behind the near plane, both beyond the far limit, or both in front (so nothing is cut)
// with an end beyond the limit or the line off screen. The face walk skips those edges without
// the call; the others (an end to cut, or a line to draw) go to drawWireEdge.
inline bool edgeDrawsNothing(const core::Vector3& a, const core::Vector3& b, const core::ProjectedVertex& pa,
                             const core::ProjectedVertex& pb) {
  if (a.z <= kNearPlane && b.z <= kNearPlane) return true;
  if (a.z >= kFarLimit && b.z >= kFarLimit) return true;
  fixed16_t xA, yA, xB, yB;
  return a.z > kNearPlane && b.z > kNearPlane && !screenEnds(pa, pb, xA, yA, xB, yB);
}

}  // namespace

// The point of the edge from far end b to near end a at depth 1.01, scaled by the projection
// scales without a division by its depth.
void wireNearCutReference(core::ProjectedVertex& out, const core::Vector3& a, const core::Vector3& b,
                          const Camera& camera) {
  const core::Extended s =
      (static_cast<core::Extended>(b.z) - kNearCut) / (static_cast<core::Extended>(b.z) - a.z);
  out.x = core::floorToInt(((static_cast<core::Extended>(a.x) - b.x) * s + b.x) *
                           (static_cast<core::Extended>(camera.scaleX) * 256.0L));
  out.y = core::floorToInt(((static_cast<core::Extended>(a.y) - b.y) * s + b.y) *
                           (static_cast<core::Extended>(camera.scaleY) * 256.0L));
  out.z = 256;
}

// The same steps in double. With v = 2^-53 (double's unit roundoff), c = the constant 1.01, t = the
// exact (bz - c) / (bz - az), d = ax - bx and S = 256 * scale, the double s is within
// 3.01 v |t| + 2^-53 / (bz - az) of t (three roundings, and the constant's own error of at most
// 2^-53 over the denominator); the products and sums after it add at most 6 v (|d t| + |bx|) more
// before the scale, whose double is within v of S. So the double result lies within
// S (|d| 2^-52 / (bz - az) + 9 v (|d t| + |bx|)) of the exact one, and the Extended result
// (unit roundoff 2^-64, the same steps) within S * 10 * 2^-64 (|d t| + |bx|); the bound below
// covers both with room (2^-49 > 9 v + 10 * 2^-64), and floorWithin widens it twice over, which
// absorbs taking it from the computed s and d. Finite float inputs keep every double away from
// underflow (|d s| >= 2^-149 * 2^-181 when not 0) and overflow; anything else (NaN, infinities, a
// denominator that is not positive) fails the tests and leaves the edge to the Extended form.
bool wireNearCutDouble(core::ProjectedVertex& out, const core::Vector3& a, const core::Vector3& b,
                       const Camera& camera) {
  const double bz = b.z;
  const double denominator = bz - static_cast<double>(a.z);
  if (!(denominator > 0 && denominator < 0x1p200)) return false;
  const double s = (bz - kNearCutDouble) / denominator;
  const double scaleX = static_cast<double>(camera.scaleX) * 256.0;
  const double scaleY = static_cast<double>(camera.scaleY) * 256.0;
  const double dx = static_cast<double>(a.x) - b.x;
  const double dy = static_cast<double>(a.y) - b.y;
  const double cutSlack = 0x1p-52 / denominator;
  const double x = (dx * s + b.x) * scaleX;
  const double y = (dy * s + b.y) * scaleY;
  const double boundX =
      std::fabs(scaleX) * (std::fabs(dx) * cutSlack + 0x1p-49 * (std::fabs(dx * s) + std::fabs(b.x)));
  const double boundY =
      std::fabs(scaleY) * (std::fabs(dy) * cutSlack + 0x1p-49 * (std::fabs(dy * s) + std::fabs(b.y)));
  std::int32_t cutX, cutY;
  if (!core::floorWithin(x, boundX, cutX) || !core::floorWithin(y, boundY, cutY)) return false;
  out.x = cutX;
  out.y = cutY;
  out.z = 256;
  return true;
}

namespace {

// The cut in double, or in Extended where the double form cannot decide.
inline void cutAtNearPlane(core::ProjectedVertex& out, const core::Vector3& a, const core::Vector3& b,
                           const Camera& camera) {
  if (!wireNearCutDouble(out, a, b, camera)) wireNearCutReference(out, a, b, camera);
}

}  // namespace

glow8_t wireFadeIntensityReference(glow8_t maxIntensity, float z) {
  const std::int32_t i = core::floorToInt(static_cast<core::Extended>(maxIntensity) - z * kFadePerUnit);
  return std::clamp(i, 0, std::max(maxIntensity, 0));
}

namespace {

// In front of the near plane (z > 1) the double difference is the Extended one: z * 96 is exact
// (26 significant bits from 2^-18 up), and so is maxIntensity - z * 96 while it stays below 2^35
// in magnitude; beyond that it lies below -2^34 in both forms and clamps to 0. A difference that is
// not below 0 is below maxIntensity < 2^31, where truncation is the floor. NaN and the ends behind
// the near plane, which drawWireEdge overrides anyway, take the plain form.
[[gnu::always_inline]] inline glow8_t fadeIntensity(glow8_t maxIntensity, float z) {
  if (!(z > kNearPlane)) return wireFadeIntensityReference(maxIntensity, z);
  const double d =
      static_cast<double>(maxIntensity) - static_cast<double>(z) * static_cast<double>(kFadePerUnit);
  if (!(d >= 0.0)) return 0;
  return std::min(static_cast<std::int32_t>(d), std::max(maxIntensity, 0));
}

}  // namespace

glow8_t wireFadeIntensity(glow8_t maxIntensity, float z) { return fadeIntensity(maxIntensity, z); }

void drawWireEdge(core::FrameBuffer& frame, const core::ShadeTable& shade, assets::Mesh& mesh,
                  const Camera& camera, std::int32_t ia, std::int32_t ib, glow8_t maxIntensity) {
  const core::Vector3& a = mesh.cameraVertices[static_cast<std::size_t>(ia)];
  const core::Vector3& b = mesh.cameraVertices[static_cast<std::size_t>(ib)];
  if (a.z <= kNearPlane && b.z <= kNearPlane) return;
  if (a.z >= kFarLimit && b.z >= kFarLimit) return;
  core::ProjectedVertex& pa = mesh.projectedVertices[static_cast<std::size_t>(ia)];
  core::ProjectedVertex& pb = mesh.projectedVertices[static_cast<std::size_t>(ib)];
  // An end behind the near plane is cut to it and written back (later edges of that vertex cut it
  // again) and takes the full intensity.
  const bool cutA = a.z <= kNearPlane, cutB = !cutA && b.z <= kNearPlane;
  if (cutA) cutAtNearPlane(pa, a, b, camera);
  if (cutB) cutAtNearPlane(pb, b, a, camera);
  fixed16_t xA, yA, xB, yB;
  if (!screenEnds(pa, pb, xA, yA, xB, yB)) return;
  const glow8_t iA = cutA ? maxIntensity : fadeIntensity(maxIntensity, a.z);
  const glow8_t iB = cutB ? maxIntensity : fadeIntensity(maxIntensity, b.z);
  drawGlowLine(frame, shade, xA, yA, iA, xB, yB, iB);
}

void drawAnimatedWireScene(core::FrameBuffer& frame, const core::ShadeTable& shade, assets::Mesh& mesh,
                           AnimatedCamera& scene, float time, glow8_t maxIntensity) {
  evaluateCameraTrack(scene.positionTrack, time, scene.camera.position);
  evaluateCameraTrack(scene.targetTrack, time, scene.camera.target);
  computeCamera(scene.camera);
  projectMesh(mesh, scene.camera);
  const std::size_t faceCount =
      std::min(static_cast<std::size_t>(std::max(mesh.faceCount, 0)), mesh.faces.size());
  const core::Vector3* v = mesh.cameraVertices.data();
  const core::ProjectedVertex* projected = mesh.projectedVertices.data();
  // Most edges draw nothing (off screen, or beyond the far limit): those are passed over here.
  const auto edge = [&](std::int32_t ia, std::int32_t ib) {
    if (!edgeDrawsNothing(v[ia], v[ib], projected[ia], projected[ib]))
      drawWireEdge(frame, shade, mesh, scene.camera, ia, ib, maxIntensity);
  };
  for (std::size_t f = 0; f < faceCount; ++f) {
    const assets::MeshFace& face = mesh.faces[f];
    if (!(v[face.a].z > kNearPlane || v[face.b].z > kNearPlane || v[face.c].z > kNearPlane)) continue;
    if (face.flags & assets::kEdgeAB) edge(face.a, face.b);
    if (face.flags & assets::kEdgeBC) edge(face.b, face.c);
    if (face.flags & assets::kEdgeCA) edge(face.c, face.a);
  }
}

}  // namespace marovel::engine3d
