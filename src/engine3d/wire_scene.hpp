// wire_scene.hpp: keyframed wireframe flights. drawAnimatedWireScene moves an AnimatedCamera to
// its place on its tracks, projects the mesh and draws every marked edge of the faces in front of
// the near plane as a glow line that fades with depth; an edge crossing the near plane is cut at
// depth 1.01. Nothing is kept between calls beyond what the camera and mesh hold.
#pragma once

#include <cstdint>

#include "assets/mesh.hpp"
#include "core/extended.hpp"
#include "core/frame_buffer.hpp"
#include "core/tables.hpp"
#include "draw/glow.hpp"
#include "engine3d/camera.hpp"

namespace marovel::engine3d {

inline constexpr float kNearPlane = 1.0f;          // vertices at z <= 1 are behind the camera
inline constexpr float kFarLimit = 768.0f;         // edges with both ends this deep are not drawn
inline constexpr core::Extended kNearCut = 1.01L;  // where an edge crossing the near plane is cut

// Places the scene's camera at time (key units: segment floor(time) & 31, its fraction), projects
// the mesh into cameraVertices and projectedVertices and draws the edges flagged in each face
// (bits 24, 25, 26: a-b, b-c, c-a) of faces with a vertex at z > 1, into the colour bytes.
void drawAnimatedWireScene(core::FrameBuffer& frame, const core::ShadeTable& shade, assets::Mesh& mesh,
                           AnimatedCamera& scene, float time, draw::glow8_t maxIntensity);

// The intensity of an edge end at depth z: floor(maxIntensity - z * 96) clamped to 0..maxIntensity,
// from double arithmetic where that is exact (z > 1); the plain Extended form beside it.
draw::glow8_t wireFadeIntensity(draw::glow8_t maxIntensity, float z);
draw::glow8_t wireFadeIntensityReference(draw::glow8_t maxIntensity, float z);

// The point where the edge from b (in front of the near plane) to a (behind it) crosses depth 1.01,
// scaled by the projection scales to 24.8 offsets, into out's x and y, with z = 256: what
// drawWireEdge writes over a's projected vertex. The double form computes it under a proven bound
// and returns false (out untouched) where it cannot decide; the plain Extended form beside it.
bool wireNearCutDouble(core::ProjectedVertex& out, const core::Vector3& a, const core::Vector3& b,
                       const Camera& camera);
void wireNearCutReference(core::ProjectedVertex& out, const core::Vector3& a, const core::Vector3& b,
                          const Camera& camera);

// Draws the edge between vertices ia and ib: intensity floor(maxIntensity - z * 96) per end,
// clamped to 0..maxIntensity; an end behind the near plane moves to depth 1.01 at full intensity
// (overwriting its projected vertex); ends beyond 32,767 pixels drop the edge.
void drawWireEdge(core::FrameBuffer& frame, const core::ShadeTable& shade, assets::Mesh& mesh,
                  const Camera& camera, std::int32_t ia, std::int32_t ib, draw::glow8_t maxIntensity);

}  // namespace marovel::engine3d
