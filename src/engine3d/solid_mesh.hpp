// solid_mesh.hpp: the morphing, flat-shaded solid object. morphMesh blends two meshes' vertices,
// rotateProjectMesh rotates, scales and projects them with a fixed perspective (eye 1000 units in
// front, focal length 900, y not flipped), and drawSolidMesh paints the faces back to front
// (sorted by depth, no depth buffer), skipping faces that run counter-clockwise on screen, each
// shaded by its depth and outlined additively. The sort table and the filler's edge table live in
// SolidMeshTables, sized once for kMaxSortedFaces faces.
#pragma once

#include <cstdint>

#include "assets/mesh.hpp"
#include "core/clip.hpp"
#include "core/frame_buffer.hpp"
#include "draw/raster.hpp"

namespace marovel::engine3d {

inline constexpr std::int32_t kMaxSortedFaces = 4000;

// A face's corners rounded to whole pixels, the sum of its rounded depths, and whether it can draw
// anything (some corner on screen in each direction, and a clockwise winding).
struct ScreenFace {
  std::int32_t xa, ya, xb, yb, xc, yc;
  std::int64_t depthSum;
  bool drawn;
};

// The depth sort table (face index and its key, the sum of its three depths) and the filler's
// scratch. After drawSolidMesh the sort table holds the faces it drew, in drawing order (or all
// faces, in the quicksort's order, when some of their keys compare equal); after
// drawSolidMeshReference, all faces. overflowReported remembers that a mesh with too many faces
// was reported once.
struct SolidMeshTables {
  std::int32_t faceOrder[kMaxSortedFaces];
  float faceDepth[kMaxSortedFaces];
  // drawSolidMesh's screen faces, by face index, formed once a call.
  ScreenFace screenFaces[kMaxSortedFaces];
  draw::EdgeTable edges;
  // The radix sort's two buffers of (key bits, face index) pairs.
  std::uint64_t radixItems[2][kMaxSortedFaces];
  bool overflowReported = false;
};

// target.vertices[i] := (to[i] - from[i]) * t / 128 + from[i] for x, y, z (Extended, stored as
// float), t in 0..127. Only the vertices all three meshes have are written.
// Where extended precision is the software type, through the double form; where it is the
// hardware's, the plain form is the faster.
void morphMesh(assets::Mesh& target, const assets::Mesh& from, const assets::Mesh& to, std::int32_t t);

// morphMesh computed in double where a bound decides the float, in extended precision where it
// does not.
void morphMeshDouble(assets::Mesh& target, const assets::Mesh& from, const assets::Mesh& to, std::int32_t t);

// morphMesh in its plain form, every value in extended precision; the reference the double form is
// tested against.
void morphMeshReference(assets::Mesh& target, const assets::Mesh& from, const assets::Mesh& to,
                        std::int32_t t);

// Rotates the mesh's vertices by the three angles (degrees; yaw, pitch, roll of the camera
// rotation), scales and projects them: cameraVertices get screen x, y (pixels, unrounded) and the
// rotated depth before scaling.
void rotateProjectMesh(assets::Mesh& mesh, float angleX, float angleY, float angleZ, std::int32_t centreX,
                       std::int32_t centreY, float scale);

// rotateProjectMesh with the values taken from double where a bound decides the float (the
// form that runs where extended precision is the software type).
void rotateProjectMeshDouble(assets::Mesh& mesh, float angleX, float angleY, float angleZ,
                             std::int32_t centreX, std::int32_t centreY, float scale);

// rotateProjectMesh in its plain form, every value in extended precision.
void rotateProjectMeshReference(assets::Mesh& mesh, float angleX, float angleY, float angleZ,
                                std::int32_t centreX, std::int32_t centreY, float scale);

// Sorts positions lo..hi of the sort table by faceDepth, largest first, moving faceOrder along
// (a recursive quicksort; equal keys end in no particular order).
void sortFacesByDepth(SolidMeshTables& tables, std::int32_t lo, std::int32_t hi);

// sortFacesByDepth with its scans one key at a time, as the sort is defined; the reference the
// four-at-a-time scans are tested against (same exchanges, so the same order on equal keys).
void sortFacesByDepthReference(SolidMeshTables& tables, std::int32_t lo, std::int32_t hi);

// Paints the mesh's faces (read from cameraVertices) deepest first as depth-shaded flat triangles
// with additive outlines clipped to lineClip. A mesh with more than kMaxSortedFaces faces draws
// its first kMaxSortedFaces and says so once on stderr.
void drawSolidMesh(const assets::Mesh& mesh, core::FrameBuffer& frame, SolidMeshTables& tables,
                   const core::ClipRect& lineClip);

// drawSolidMesh in its plain form: Extended depth keys, rounding and shading for every face,
// the table-walking triangle filler and drawAdditiveLine. The reference the fast form is tested
// against, byte for byte.
void drawSolidMeshReference(const assets::Mesh& mesh, core::FrameBuffer& frame, SolidMeshTables& tables,
                            const core::ClipRect& lineClip);

// Sorts positions 0..count - 1 of the sort table as sortFacesByDepth(tables, 0, count - 1) does,
// by a radix sort when every key is a number and no two compare equal (then the order is the
// only descending one, whatever the sort); with equal keys or a NaN, by sortFacesByDepth, so that
// equal keys end in the quicksort's order.
void sortFacesByDepthRadix(SolidMeshTables& tables, std::int32_t count);

// The radix sort alone: sorts positions 0..count - 1 and returns true when every key is a number
// and no two compare equal; otherwise returns false and leaves the tables as they were.
bool sortFacesStrictlyDescending(SolidMeshTables& tables, std::int32_t count);

// A float rounded to the nearest integer, ties to even, and INT32_MIN for NaN and for values whose
// rounding leaves the signed 32-bit range: what roundHalfEven gives for the same value, and what the
// x86 conversion gives, as the nearest whole float and a range check.
inline std::int32_t roundFloatPortable(float value) {
  const float whole = __builtin_rintf(value);  // to nearest, ties to even, in the default mode
  return whole >= -0x1p31f && whole < 0x1p31f ? static_cast<std::int32_t>(whole) : INT32_MIN;
}

// The shade of a face whose rounded depths sum to depthSum: round(255 - (depthSum + 559) / 4.4),
// kept within 0..255.
std::int32_t faceShade(std::int32_t depthSum);

// The colour of a shade: red round(shade * 0.7), green round(shade * 0.9), blue shade.
std::uint32_t faceColour(std::int32_t shade);

}  // namespace marovel::engine3d
