// raster.hpp: the two flat-colour polygon fillers. Every edge is walked once, row by row, into the
// EdgeTable (leftmost and rightmost x of each row, and for the depth filler the depth at both ends);
// then each touched row is filled from its left to its right end. Only rows 60..419 and columns
// 0..639 are ever written, and never a spare byte.
#pragma once

#include <cstdint>

#include "core/clip.hpp"
#include "core/frame_buffer.hpp"
#include "core/isa.hpp"
#include "core/math.hpp"

namespace marovel::draw {

// x, y, z, spare as four signed 32-bit integers: pixels for fillTriangle (z ignored), 16.16 screen
// positions and camera-space z * 256 for fillDepthQuad. A ProjectedVertex whose x and y the caller
// turned into screen positions is passed as it is.
using ScreenVertex = core::ProjectedVertex;

inline constexpr std::int32_t kNoLeft = core::kFrameWidth;  // 640: no x entered for the row
inline constexpr std::int32_t kNoRight = -1;

// The scan-line table both fillers rebuild on every call (fillDepthQuad only in the band rows
// between its top and bottom corner). Rows the current polygon does not reach keep values from
// earlier calls; they are never read there.
struct EdgeTable {
  std::int32_t left[core::kFrameHeight];
  std::int32_t right[core::kFrameHeight];
  std::int32_t leftDepth[core::kFrameHeight];
  std::int32_t rightDepth[core::kFrameHeight];
  std::int32_t minRow = core::kFrameHeight;
  std::int32_t maxRow = -1;
};

// Enters the edge p-q into left and right (its bottom row is left out). Rows outside 60..419 are
// skipped. 64-bit products, division truncating toward zero.
void scanEdge(EdgeTable& edges, ScreenVertex p, ScreenVertex q);

// scanEdge that also enters the depth at each x into leftDepth and rightDepth.
void scanEdgeDepth(EdgeTable& edges, ScreenVertex p, ScreenVertex q);

// Fills the triangle a-b-c (pixel coordinates, any winding) with colour 0x00RRGGBB: rows from the
// top vertex's row up to, not including, the bottom vertex's row, each from left to right end.
void fillTriangle(core::FrameBuffer& frame, EdgeTable& edges, ScreenVertex a, ScreenVertex b, ScreenVertex c,
                  std::uint32_t colour);

// fillTriangle in the given form, so tests can compare each with the plain form: kSse2 stores four
// read and repainted pixels at a time, kAvx512 makes byte-masked stores that leave the spare bytes
// without reading them (AVX-512BW; on processors without it, kSse2).
void fillTriangleWith(core::SimdForm form, core::FrameBuffer& frame, EdgeTable& edges, ScreenVertex a,
                      ScreenVertex b, ScreenVertex c, std::uint32_t colour);

// fillTriangle through the EdgeTable with a division per row and edge, as the filler is defined;
// the reference the direct walk is tested against (which uses the table only for far-off corners).
void fillTriangleReference(core::FrameBuffer& frame, EdgeTable& edges, ScreenVertex a, ScreenVertex b,
                           ScreenVertex c, std::uint32_t colour);

// Fills the convex quadrilateral a-b-c-d (16.16 positions) where it is nearer than the depth
// buffer, which it updates. A row whose span is a single pixel is not drawn; spans cut at the
// borders keep the depth they would have had uncut.
void fillDepthQuad(core::FrameBuffer& frame, core::DepthBuffer& depth, EdgeTable& edges, ScreenVertex a,
                   ScreenVertex b, ScreenVertex c, ScreenVertex d, std::uint32_t colour);

// fillDepthQuad in the given form, so tests can compare each with the plain form: spans of four
// pixels at a time (kSse2) or eight (kAvx2; on processors without AVX2, kSse2).
void fillDepthQuadWith(core::SimdForm form, core::FrameBuffer& frame, core::DepthBuffer& depth,
                       EdgeTable& edges, ScreenVertex a, ScreenVertex b, ScreenVertex c, ScreenVertex d,
                       std::uint32_t colour);

// fillDepthQuad with a division per row and edge and one per pixel, and the whole table reset, as
// the filler is defined; the reference the stepped edges and the fast span are tested against.
void fillDepthQuadReference(core::FrameBuffer& frame, core::DepthBuffer& depth, EdgeTable& edges,
                            ScreenVertex a, ScreenVertex b, ScreenVertex c, ScreenVertex d,
                            std::uint32_t colour);

}  // namespace marovel::draw
