// scene_e.cpp: a spinning, bulging ball of texture behind a pulsing lattice cube.
// The background is the sphere texture seen through the two warp maps, turned by a growing angle
// and scrolled (warp.hpp). In front floats an 8x8x8 lattice whose points are pulled toward the
// centre by how well their directions match four slowly turning vectors. Its layers 1 and 6 are
// drawn as depth-shaded solid quadrilaterals, its outer faces as a white glowing wire grid that
// hides behind the solid part; the camera circles the cube. All motion follows the clock. The
// scene's loading parts and its table entry are at the end.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "assets/images.hpp"
#include "core/bounded.hpp"
#include "core/clip.hpp"
#include "core/clock.hpp"
#include "core/exact.hpp"
#include "core/frame_buffer.hpp"
#include "core/math.hpp"
#include "core/tables.hpp"
#include "draw/glow.hpp"
#include "draw/raster.hpp"
#include "draw/sprites.hpp"
#include "effects/warp.hpp"
#include "engine3d/camera.hpp"
#include "scenes/image_view.hpp"
#include "scenes/presentation.hpp"
#include "scenes/scene_detail.hpp"
#include "scenes/scene_e.hpp"
#include "scenes/scenes.hpp"

namespace marovel::scenes {

using effects::drawWarp;
using effects::kWarpTextureSide;

namespace {

constexpr std::uint32_t kGlowLayerColour = 0x00FFFFFFu;  // white, fully transparent
constexpr std::uint32_t kFarDepth = 0x7FFFFFFu;          // the depth band's empty value
constexpr std::int32_t kScreenCentre = 240 * 65536;      // 16.16 pixel 240 on both axes
constexpr draw::glow8_t kWireIntensity = 65535;
constexpr std::size_t kTextureBytes = kWarpTextureSide * kWarpTextureSide * 4;

constexpr int latticeIndex(int a, int b, int d) {
  return a * kLatticeSide * kLatticeSide + b * kLatticeSide + d;
}

// Rounds an extended value to the float the scene stores.
float single(core::Extended v) { return static_cast<float>(v); }

// The four direction vectors at angle alpha (every component stored as a float).
void directionVectors(float alpha, core::Vector3 (&l)[4]) {
  const core::Extended al = alpha;
  const float s = single(core::extmath::sin(al));
  const float c = single(core::extmath::cos(al));
  l[0] = {s, c, 0.0f, 0.0f};
  l[1] = {s, 0.0f, c, 0.0f};
  l[2] = {s, single(core::extmath::sin(1.63L * al) * core::extmath::cos(al)),
          single(core::extmath::cos(1.63L * al)), 0.0f};
  l[3] = {single(core::extmath::sin(1.81L * al)), single(core::extmath::cos(1.23L * al)),
          single(core::extmath::sin(1.23L * al) * core::extmath::cos(1.81L * al)), 0.0f};
}

// The model vertex of a lattice point for the scale s of its direction, cut to 0.7 .. 1. Each
// product of two floats is exact in double and so rounds to float once, as in extended precision.
void placeLatticePoint(const core::Vector3& r, float s, core::Vector3& v) {
  if (s > 1.0f) s = 1.0f;
  if (s < 0.7f) s = 0.7f;
  const auto scale = static_cast<float>(static_cast<double>(s) * r.w);
  v.x = static_cast<float>(static_cast<double>(r.x) * scale);
  v.y = static_cast<float>(static_cast<double>(r.y) * scale);
  v.z = static_cast<float>(static_cast<double>(r.z) * scale);
}

// The scale of a lattice point: the sum of its direction's dot products with the four vectors,
// each dot in extended precision, the sum rounded to float after every dot.
float latticeScaleReference(const core::Vector3& r, const core::Vector3 (&l)[4]) {
  float s = single(core::vectorDot(r, l[0]));
  s = single(s + core::vectorDot(r, l[1]));
  s = single(s + core::vectorDot(r, l[2]));
  s = single(s + core::vectorDot(r, l[3]));
  return s;
}

// The dot product of r and l in double, in the extended form's order ((x + y) + z), and the sum
// of its products' magnitudes.
double dotDouble(const core::Vector3& r, const core::Vector3& l, double& size) {
  const double px = static_cast<double>(r.x) * l.x;
  const double py = static_cast<double>(r.y) * l.y;
  const double pz = static_cast<double>(r.z) * l.z;
  size = std::fabs(px) + std::fabs(py) + std::fabs(pz);
  return (px + py) + pz;
}

// The scale of latticeScaleReference settled in double, false when a sum lies too near a tie
// between two floats. The products are exact in double; the two additions of a dot round partial
// sums no larger than S = |px| + |py| + |pz|, so its double value lies within 2^-52 S of the exact
// dot and its extended value within 2^-63 S: the two differ by less than 2^-51 S. Adding the dot
// to the running float s rounds once more in each, by at most 2^-53 and 2^-64 of (|s| + S), so
// the double sum and the extended one differ by less than 2^-50 (|s| + S).
bool latticeScaleFast(const core::Vector3& r, const core::Vector3 (&l)[4], float& out) {
  double size = 0.0;
  const double first = dotDouble(r, l[0], size);
  float s = 0.0f;
  if (!core::floatWithin(first, size * 0x1p-51, s)) return false;
  for (int k = 1; k < 4; ++k) {
    const double sum = s + dotDouble(r, l[k], size);
    if (!core::floatWithin(sum, (std::fabs(s) + size) * 0x1p-50, s)) return false;
  }
  out = s;
  return true;
}

}  // namespace

void deformLatticeReference(SceneEState& st, const core::Vector3 (&l)[4]) {
  for (int i = 0; i < kLatticePoints; ++i) {
    const core::Vector3& r = st.latticePoints[i];
    const float s = latticeScaleReference(r, l);
    float clamped = s;
    if (clamped > 1.0f) clamped = 1.0f;
    if (clamped < 0.7f) clamped = 0.7f;
    const float scale = single(static_cast<core::Extended>(clamped) * r.w);
    core::Vector3& v = st.latticeMesh.vertices[i];
    v.x = single(static_cast<core::Extended>(r.x) * scale);
    v.y = single(static_cast<core::Extended>(r.y) * scale);
    v.z = single(static_cast<core::Extended>(r.z) * scale);
  }
}

void deformLattice(SceneEState& st, const core::Vector3 (&l)[4]) {
  for (int i = 0; i < kLatticePoints; ++i) {
    const core::Vector3& r = st.latticePoints[i];
    float s = 0.0f;
    if (!latticeScaleFast(r, l, s)) s = latticeScaleReference(r, l);
    placeLatticePoint(r, s, st.latticeMesh.vertices[i]);
  }
}

// The colour of a quadrilateral from the camera-space depths of its first and third corner:
// floor(255 - z1) + 256 * floor(128 - z3 / 2) in extended precision; nearer faces are bluer and
// greener.
std::uint32_t sceneEQuadColourReference(float z1, float z3) {
  const auto blue = static_cast<std::uint32_t>(core::floorToInt(255.0L - static_cast<core::Extended>(z1)));
  const auto green =
      static_cast<std::uint32_t>(core::floorToInt(128.0L - static_cast<core::Extended>(z3) / 2.0L));
  return blue + 256u * green;
}

// The same floors from double sums: halving is exact, and each subtraction rounds once, by at most
// 2^-53 of the result in double and 2^-64 in extended precision.
std::uint32_t sceneEQuadColour(float z1, float z3) {
  const double b = 255.0 - static_cast<double>(z1);
  const double g = 128.0 - static_cast<double>(z3) / 2.0;
  std::int32_t blue = 0, green = 0;
  if (!core::floorWithin(b, std::fabs(b) * 0x1p-52, blue) || !core::floorWithin(g, std::fabs(g) * 0x1p-52, green))
    return sceneEQuadColourReference(z1, z3);
  return static_cast<std::uint32_t>(blue) + 256u * static_cast<std::uint32_t>(green);
}

namespace {

// The 150 quadrilaterals of the inner cube (layers 1 and 6), depth-tested into sceneEDepth.
void drawInnerCube(SceneEState& st, core::FrameBuffer& frame) {
  const auto& pv = st.latticeMesh.projectedVertices;
  const auto& cv = st.latticeMesh.cameraVertices;
  auto quad = [&](int q1, int q2, int q3, int q4) {
    draw::fillDepthQuad(frame, *st.sceneEDepth, *st.edges, pv[q1], pv[q2], pv[q3], pv[q4],
                        sceneEQuadColour(cv[q1].z, cv[q3].z));
  };
  for (int i = 1; i <= 5; ++i) {
    for (int j = 1; j <= 5; ++j) {
      quad(latticeIndex(i, j, 1), latticeIndex(i + 1, j, 1), latticeIndex(i + 1, j + 1, 1),
           latticeIndex(i, j + 1, 1));
      quad(latticeIndex(i, j, 6), latticeIndex(i + 1, j, 6), latticeIndex(i + 1, j + 1, 6),
           latticeIndex(i, j + 1, 6));
      quad(latticeIndex(i, 1, j), latticeIndex(i + 1, 1, j), latticeIndex(i + 1, 1, j + 1),
           latticeIndex(i, 1, j + 1));
      quad(latticeIndex(i, 6, j), latticeIndex(i + 1, 6, j), latticeIndex(i + 1, 6, j + 1),
           latticeIndex(i, 6, j + 1));
      quad(latticeIndex(6, i, j), latticeIndex(6, i + 1, j), latticeIndex(6, i + 1, j + 1),
           latticeIndex(6, i, j + 1));
      quad(latticeIndex(1, i, j), latticeIndex(1, i + 1, j), latticeIndex(1, i + 1, j + 1),
           latticeIndex(1, i, j + 1));
    }
  }
}

// The 336 glow segments of the outer faces' grid lines 2..5, into work's spare bytes, each dot only
// where it is nearer than the solid cube.
void drawOuterGrid(SceneEState& st, core::FrameBuffer& work, const core::ShadeTable& shade) {
  const auto& pv = st.latticeMesh.projectedVertices;
  auto line = [&](int ia, int ib) {
    const core::ProjectedVertex& a = pv[ia];
    const core::ProjectedVertex& b = pv[ib];
    draw::drawDepthGlowLine(work, *st.sceneEDepth, shade, a.x, a.y, a.z, kWireIntensity, b.x, b.y, b.z,
                            kWireIntensity);
  };
  for (int i = 0; i <= 6; ++i) {
    for (int j = 2; j <= 5; ++j) {
      line(latticeIndex(i, j, 0), latticeIndex(i + 1, j, 0));
      line(latticeIndex(i, j, 7), latticeIndex(i + 1, j, 7));
      line(latticeIndex(0, i, j), latticeIndex(0, i + 1, j));
      line(latticeIndex(7, i, j), latticeIndex(7, i + 1, j));
      line(latticeIndex(i, 0, j), latticeIndex(i + 1, 0, j));
      line(latticeIndex(i, 7, j), latticeIndex(i + 1, 7, j));
      line(latticeIndex(j, i, 0), latticeIndex(j, i + 1, 0));
      line(latticeIndex(j, i, 7), latticeIndex(j, i + 1, 7));
      line(latticeIndex(0, j, i), latticeIndex(0, j, i + 1));
      line(latticeIndex(7, j, i), latticeIndex(7, j, i + 1));
      line(latticeIndex(j, 7, i), latticeIndex(j, 7, i + 1));
      line(latticeIndex(j, 0, i), latticeIndex(j, 0, i + 1));
    }
  }
}

// The band pixels the part of the lattice from layer first to layer last (on every axis) can touch
// this pass, from its projected points (16.16 screen positions): the quadrilaterals fill within
// their corners' bounds, and a glow segment's dots lie between its ends, each lighting its pixel
// and the next one right and down and testing the depth of the nearest pixel; two pixels more on
// every side cover all of that. Points that far out (beyond 2^13 pixels) could make the wrapping
// arithmetic of a segment's steps run the other way round; then the whole band. The rectangle is
// empty (xMin > xMax or yMin > yMax) when that part lies wholly off the band.
core::ClipRect latticeReach(const std::vector<core::ProjectedVertex>& points, int first, int last) {
  if (points.size() < static_cast<std::size_t>(kLatticePoints)) return core::kViewportClip;
  std::int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
  for (int a = first; a <= last; ++a)
    for (int b = first; b <= last; ++b)
      for (int d = first; d <= last; ++d) {
        const core::ProjectedVertex& v = points[static_cast<std::size_t>(latticeIndex(a, b, d))];
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
      }
  constexpr std::int32_t kFar = 1 << 29;
  if (minX < -kFar || maxX > kFar || minY < -kFar || maxY > kFar) return core::kViewportClip;
  constexpr std::int32_t kSlack = 2;
  return {std::max((minX >> 16) - kSlack, core::kViewportClip.xMin),
          std::min((maxX >> 16) + kSlack, core::kViewportClip.xMax),
          std::max((minY >> 16) - kSlack, core::kViewportClip.yMin),
          std::min((maxY >> 16) + kSlack, core::kViewportClip.yMax)};
}

bool isEmpty(const core::ClipRect& r) { return r.xMin > r.xMax || r.yMin > r.yMax; }

// Sets the depth of every pixel of r (frame coordinates) to the empty depth.
void clearDepth(core::DepthBuffer& depth, const core::ClipRect& r) {
  if (isEmpty(r)) return;
  for (std::int32_t y = r.yMin; y <= r.yMax; ++y) {
    std::uint32_t* row = depth.depth + static_cast<std::size_t>(y) * core::kFrameWidth;
    std::fill(row + r.xMin, row + r.xMax + 1, kFarDepth);
  }
}

}  // namespace

void initSceneE(Presentation& p) {
  SceneEState& st = p.scenes.e;
  for (int a = 0; a < kLatticeSide; ++a) {
    for (int b = 0; b < kLatticeSide; ++b) {
      for (int d = 0; d < kLatticeSide; ++d) {
        const auto x = static_cast<float>((2 * a - 7) * 8);
        const auto y = static_cast<float>((2 * b - 7) * 8);
        const auto z = static_cast<float>((2 * d - 7) * 8);
        const core::Extended xl = x, yl = y, zl = z;
        const float n = single(core::extmath::sqrt(xl * xl + yl * yl + zl * zl));
        st.latticePoints[latticeIndex(a, b, d)] = {single(xl / n), single(yl / n), single(zl / n), n};
      }
    }
  }
  assets::Mesh& mesh = st.latticeMesh;
  mesh.vertexCount = kLatticePoints;
  mesh.faceCount = 0;
  mesh.vertices.assign(kLatticePoints, core::Vector3{});
  mesh.cameraVertices.assign(kLatticePoints, core::Vector3{});
  mesh.projectedVertices.assign(kLatticePoints, core::ProjectedVertex{});
  mesh.faces.clear();

  engine3d::Camera& camera = st.latticeCamera;
  core::vectorSet(camera.position, -370.0f, 0.0f, 0.0f);
  core::vectorZero(camera.target);
  camera.fieldOfView = 120.0f;
  camera.roll = 10.0f;
  engine3d::computeCamera(camera);

  // Zero-filled, so the rows outside the band that the glow line's depth test can reach at the
  // band's lower edge hold defined values.
  st.sceneEDepth = std::make_unique<core::DepthBuffer>();
  st.depthWritten = core::kViewportClip;
}

void drawSceneE(Presentation& p, core::FrameBuffer& frame) {
  SceneEState& st = p.scenes.e;
  if (!st.sceneEDepth) initSceneE(p);  // a record that skipped loading step 18
  const std::uint32_t t = core::clockTicks(p.clock, 75);

  // Warp background: the texture turns by theta radians and scrolls along its columns by off.
  const float theta = single(static_cast<core::Extended>(t) * 0.005L);
  const std::uint32_t off = (t >> 1) % kWarpTextureSide;
  const assets::SphereTexture& sphere = st.sphere;
  const bool mapsPresent =
      sphere.warpMapU.size() >= core::kBandPixels && sphere.warpMapV.size() >= core::kBandPixels;
  if (mapsPresent) {
    // Rows not measured at loading (a record that skipped step 17) are measured by the warp.
    const bool measured = st.warpRowSizes.size() == static_cast<std::size_t>(core::kBandRows);
    drawWarp(frame.band(), pixelsOrBlack(sphere.texels, kTextureBytes / 4), sphere.warpMapU.data(),
             sphere.warpMapV.data(), theta, off, measured ? st.warpRowSizes.data() : nullptr);
  } else {
    core::clearPixels(frame.band(), core::kBandPixels);
  }

  drawOverlay(p);

  // The lattice cube, phase ph.
  const float ph = single(static_cast<core::Extended>(t) * 0.5L);
  core::FrameBuffer& work = *p.workFrame;
  core::fillPixels(work.band(), core::kBandPixels, kGlowLayerColour);

  core::Vector3 l[4];
  directionVectors(single(static_cast<core::Extended>(ph) * 0.01L), l);
  deformLattice(st, l);

  engine3d::Camera& camera = st.latticeCamera;
  core::vectorSet(camera.position, single(core::extmath::cos(core::Extended{0.02L} * ph) * -120.0L),
                  single(core::extmath::sin(core::Extended{0.02L} * ph) * -70.0L), 60.0f);
  engine3d::computeCamera(camera);
  engine3d::projectMesh(st.latticeMesh, camera);

  // 24.8 offsets become 16.16 screen positions around pixel (240, 240); the arithmetic wraps like
  // the signed 32-bit original.
  for (core::ProjectedVertex& v : st.latticeMesh.projectedVertices) {
    v.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.x) * 256u + kScreenCentre);
    v.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.y) * 256u + kScreenCentre);
  }

  // Every band pixel's depth is the empty one before the cube is drawn; only those the last pass
  // could have written need it again. Only the inner cube's quadrilaterals write depths, within
  // the reach of its points (layers 1 to 6). The glow layer's spare bytes are 0 outside what the
  // whole lattice can reach, where the blend leaves the frame as it is, so only that rectangle is
  // blended.
  const core::ClipRect reach = latticeReach(st.latticeMesh.projectedVertices, 0, kLatticeSide - 1);
  clearDepth(*st.sceneEDepth, st.depthWritten);
  st.depthWritten = latticeReach(st.latticeMesh.projectedVertices, 1, kLatticeSide - 2);

  drawInnerCube(st, frame);
  drawOuterGrid(st, work, core::sharedShadeTable());
  if (!isEmpty(reach)) {
    draw::blendAlphaRect(frame, work, reach.xMin, reach.yMin, reach.xMax - reach.xMin + 1,
                         reach.yMax - reach.yMin + 1);
  }
}

namespace {

void loadSphere(Presentation& p) {
  SceneEState& st = p.scenes.e;
  assets::loadSphereTexture(p.archive, st.sphere);
  st.warpRowSizes.assign(static_cast<std::size_t>(core::kBandRows), 0.0f);
  effects::measureWarpRows(st.sphere.warpMapU.data(), st.sphere.warpMapV.data(), st.warpRowSizes.data());
}

constexpr LoadPart kLoads[] = {
    {17, "sphereb.tga and its warp maps", loadSphere},
    {18, "the lattice, its camera and the depth buffer", initSceneE},
};

}  // namespace

SceneEntry sceneEntryE() { return {drawSceneE, kLoads, nullptr, nullptr}; }

}  // namespace marovel::scenes
