// wire_scene.cpp: the animated wire scenes' camera placement, face walk and edge drawing.
#include "engine3d/wire_scene.hpp"

#include <algorithm>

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

// The point of the edge from far end b to near end a at depth 1.01, scaled by the projection
// scales without a division by its depth.
inline void cutAtNearPlane(core::ProjectedVertex& out, const core::Vector3& a, const core::Vector3& b,
                           const Camera& camera) {
  const core::Extended s =
      (static_cast<core::Extended>(b.z) - kNearCut) / (static_cast<core::Extended>(b.z) - a.z);
  out.x = core::floorToInt(((static_cast<core::Extended>(a.x) - b.x) * s + b.x) *
                           (static_cast<core::Extended>(camera.scaleX) * 256.0L));
  out.y = core::floorToInt(((static_cast<core::Extended>(a.y) - b.y) * s + b.y) *
                           (static_cast<core::Extended>(camera.scaleY) * 256.0L));
  out.z = 256;
}

inline bool beyondLimit(std::int32_t v) { return v >= kProjectedLimit || v <= -kProjectedLimit; }

}  // namespace

glow8_t wireFadeIntensityReference(glow8_t maxIntensity, float z) {
  const std::int32_t i = core::floorToInt(static_cast<core::Extended>(maxIntensity) - z * kFadePerUnit);
  return std::clamp(i, 0, std::max(maxIntensity, 0));
}

// In front of the near plane (z > 1) the double difference is the Extended one: z * 96 is exact
// (26 significant bits from 2^-18 up), and so is maxIntensity - z * 96 while it stays below 2^35
// in magnitude; beyond that it lies below -2^34 in both forms and clamps to 0. A difference that is
// not below 0 is below maxIntensity < 2^31, where truncation is the floor. NaN and the ends behind
// the near plane, which drawWireEdge overrides anyway, take the plain form.
glow8_t wireFadeIntensity(glow8_t maxIntensity, float z) {
  if (!(z > kNearPlane)) return wireFadeIntensityReference(maxIntensity, z);
  const double d =
      static_cast<double>(maxIntensity) - static_cast<double>(z) * static_cast<double>(kFadePerUnit);
  if (!(d >= 0.0)) return 0;
  return std::min(static_cast<std::int32_t>(d), std::max(maxIntensity, 0));
}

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
  if (beyondLimit(pa.x) || beyondLimit(pa.y) || beyondLimit(pb.x) || beyondLimit(pb.y)) return;
  // 24.8 offsets around the centre (320, 240), y pointing down, as 16.16 screen positions; the
  // sums wrap in 32 bits like the fixed-point maths they stand for.
  const fixed16_t xA = wrap(std::int64_t{pa.x} * 256 + kCentreX),
                  yA = wrap(kCentreY - std::int64_t{pa.y} * 256);
  const fixed16_t xB = wrap(std::int64_t{pb.x} * 256 + kCentreX),
                  yB = wrap(kCentreY - std::int64_t{pb.y} * 256);
  // Most edges of a scene lie off screen: they are dropped before their intensities are worked out.
  if (glowLineOffScreen(xA, yA, xB, yB)) return;
  const glow8_t iA = cutA ? maxIntensity : wireFadeIntensity(maxIntensity, a.z);
  const glow8_t iB = cutB ? maxIntensity : wireFadeIntensity(maxIntensity, b.z);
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
  for (std::size_t f = 0; f < faceCount; ++f) {
    const assets::MeshFace& face = mesh.faces[f];
    if (!(v[face.a].z > kNearPlane || v[face.b].z > kNearPlane || v[face.c].z > kNearPlane)) continue;
    if (face.flags & assets::kEdgeAB)
      drawWireEdge(frame, shade, mesh, scene.camera, face.a, face.b, maxIntensity);
    if (face.flags & assets::kEdgeBC)
      drawWireEdge(frame, shade, mesh, scene.camera, face.b, face.c, maxIntensity);
    if (face.flags & assets::kEdgeCA)
      drawWireEdge(frame, shade, mesh, scene.camera, face.c, face.a, maxIntensity);
  }
}

}  // namespace marovel::engine3d
