// solid_mesh.cpp: morphing, rotation and projection, the depth sort and the painter's drawing.
#include "engine3d/solid_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/exact.hpp"
#include "engine3d/glow.hpp"

namespace marovel::engine3d {

namespace {

constexpr long double kEyeDistance = 1000.0L;
constexpr long double kFocalLength = 900.0L;
constexpr std::int32_t kShadeDepthOffset = 559;
constexpr long double kShadeDepthScale = 4.4L;

}  // namespace

void morphMesh(assets::Mesh& target, const assets::Mesh& from, const assets::Mesh& to, std::int32_t t) {
  // The morph targets are meant to share the work mesh's vertex count; a shorter one (a rejected
  // file loads empty) limits the blend instead of being read past its end.
  const std::size_t count = std::min({static_cast<std::size_t>(std::max(target.vertexCount, 0)),
                                      target.vertices.size(), from.vertices.size(), to.vertices.size()});
  const long double factor = static_cast<long double>(t);
  for (std::size_t i = 0; i < count; ++i) {
    const Vector3& a = from.vertices[i];
    const Vector3& b = to.vertices[i];
    Vector3& r = target.vertices[i];
    r.x = static_cast<float>((static_cast<long double>(b.x) - a.x) * factor / 128.0L + a.x);
    r.y = static_cast<float>((static_cast<long double>(b.y) - a.y) * factor / 128.0L + a.y);
    r.z = static_cast<float>((static_cast<long double>(b.z) - a.z) * factor / 128.0L + a.z);
  }
}

void rotateProjectMesh(assets::Mesh& mesh, float angleX, float angleY, float angleZ,
                       std::int32_t centreX, std::int32_t centreY, float scale) {
  const long double pi = core::kPi;
  const auto radians = [&](float degrees) { return static_cast<long double>(degrees) * pi / 180.0L; };
  const long double ax = radians(angleX), ay = radians(angleY), az = radians(angleZ);
  const long double s1 = static_cast<float>(std::sin(ax)), c1 = static_cast<float>(std::cos(ax));
  const long double s2 = static_cast<float>(std::sin(ay)), c2 = static_cast<float>(std::cos(ay));
  const long double s3 = static_cast<float>(std::sin(az)), c3 = static_cast<float>(std::cos(az));
  const long double sc = scale;
  const std::size_t count = std::min({static_cast<std::size_t>(std::max(mesh.vertexCount, 0)),
                                      mesh.vertices.size(), mesh.cameraVertices.size()});
  for (std::size_t i = 0; i < count; ++i) {
    const long double x = mesh.vertices[i].x, y = mesh.vertices[i].y, z = mesh.vertices[i].z;
    const float rx = static_cast<float>(
        ((s1 * s2 * s3 + c1 * c3) * x + c2 * s3 * y + (s1 * c3 - c1 * s2 * s3) * z) * sc);
    const float ry = static_cast<float>(
        ((s1 * s2 * c3 - c1 * s3) * x + c2 * c3 * y + (-c1 * s2 * c3 - s1 * s3) * z) * sc);
    const float rz = static_cast<float>((-s1 * c2 * x + s2 * y + c1 * c2 * z) * sc);
    Vector3& out = mesh.cameraVertices[i];
    out.x = static_cast<float>(static_cast<long double>(rx) * kFocalLength / (rz + kEyeDistance) + centreX);
    out.y = static_cast<float>(static_cast<long double>(ry) * kFocalLength / (rz + kEyeDistance) + centreY);
    out.z = static_cast<float>(-s1 * c2 * x + s2 * y + c1 * c2 * z);
  }
}

void sortFacesByDepth(SolidMeshTables& tables, std::int32_t lo, std::int32_t hi) {
  float* depth = tables.faceDepth;
  std::int32_t* order = tables.faceOrder;
  const float pivot = depth[(lo + hi) / 2];
  std::int32_t i = lo, j = hi;
  do {
    while (depth[i] > pivot) ++i;
    while (depth[j] < pivot) --j;
    if (i <= j) {
      std::swap(depth[i], depth[j]);
      std::swap(order[i], order[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) sortFacesByDepth(tables, lo, j);
  if (i < hi) sortFacesByDepth(tables, i, hi);
}

std::int32_t faceShade(std::int32_t depthSum) {
  const long double sum = static_cast<long double>(depthSum) + kShadeDepthOffset;
  // Outside depth sums of -559..563 the shade would leave a byte; it is held at its ends there.
  return std::clamp(core::roundHalfEven(255.0L - sum / kShadeDepthScale), 0, 255);
}

std::uint32_t faceColour(std::int32_t shade) {
  const std::int32_t red = core::roundHalfEven(shade * 0.7L);
  const std::int32_t green = core::roundHalfEven(shade * 0.9L);
  return static_cast<std::uint32_t>(red * 65536 + green * 256 + shade);
}

void drawSolidMesh(const assets::Mesh& mesh, core::FrameBuffer& frame, SolidMeshTables& tables,
                   const ClipRect& lineClip) {
  std::int32_t faceCount = std::min<std::int32_t>(mesh.faceCount, static_cast<std::int32_t>(mesh.faces.size()));
  if (faceCount > kMaxSortedFaces) {
    if (!tables.overflowReported) {
      std::fprintf(stderr, "marovel: a solid mesh has %d faces; only the first %d are drawn\n",
                   faceCount, kMaxSortedFaces);
      tables.overflowReported = true;
    }
    faceCount = kMaxSortedFaces;
  }
  if (faceCount <= 0) return;
  const Vector3* v = mesh.cameraVertices.data();
  for (std::int32_t f = 0; f < faceCount; ++f) {
    const assets::MeshFace& face = mesh.faces[static_cast<std::size_t>(f)];
    tables.faceOrder[f] = f;
    tables.faceDepth[f] = static_cast<float>(static_cast<long double>(v[face.a].z) + v[face.b].z + v[face.c].z);
  }
  sortFacesByDepth(tables, 0, faceCount - 1);
  for (std::int32_t j = 0; j < faceCount; ++j) {
    const assets::MeshFace& face = mesh.faces[static_cast<std::size_t>(tables.faceOrder[j])];
    const Vector3& a = v[face.a];
    const Vector3& b = v[face.b];
    const Vector3& c = v[face.c];
    const std::int32_t xa = core::roundHalfEven(a.x), ya = core::roundHalfEven(a.y), za = core::roundHalfEven(a.z);
    const std::int32_t xb = core::roundHalfEven(b.x), yb = core::roundHalfEven(b.y), zb = core::roundHalfEven(b.z);
    const std::int32_t xc = core::roundHalfEven(c.x), yc = core::roundHalfEven(c.y), zc = core::roundHalfEven(c.z);
    const std::int64_t depthSum = std::int64_t{za} + zb + zc;
    const std::int32_t shade =
        faceShade(static_cast<std::int32_t>(std::clamp<std::int64_t>(depthSum, -100000, 100000)));
    const std::uint32_t colour = faceColour(shade);
    if ((xa > 639 && xb > 639 && xc > 639) || (ya > 419 && yb > 419 && yc > 419) ||
        (xa < 0 && xb < 0 && xc < 0) || (ya < 60 && yb < 60 && yc < 60))
      continue;
    // Clockwise on screen (y down) is a positive cross product; 64-bit so far-off corners cannot
    // overflow it.
    const std::int64_t cross = (std::int64_t{xb} - xa) * (std::int64_t{yc} - ya) -
                               (std::int64_t{xc} - xa) * (std::int64_t{yb} - ya);
    if (cross <= 0) continue;
    fillTriangle(frame, tables.edges, {xa, ya, 0, 0}, {xb, yb, 0, 0}, {xc, yc, 0, 0}, colour);
    const std::int32_t m = shade / 4;
    drawAdditiveLine(frame, lineClip, xa, ya, m, xb, yb, m);
    drawAdditiveLine(frame, lineClip, xb, yb, m, xc, yc, m);
    drawAdditiveLine(frame, lineClip, xa, ya, m, xc, yc, m);
  }
}

}  // namespace marovel::engine3d
