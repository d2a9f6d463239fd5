// camera.cpp: the view matrix and projection scales of a camera, and the projection of meshes.
#include "engine3d/camera.hpp"

#include <algorithm>
#include <cmath>

#include "core/exact.hpp"

namespace marovel::engine3d {

namespace {
using Ext = core::Extended;

constexpr Ext kHalfWidth = 320.0L;
constexpr Ext kHalfHeight = 180.0L;
constexpr Ext kAspect = 1.778L;
constexpr Ext kNearPlane = 1.0L;
constexpr Ext kSubpixel = 256.0L;  // 24.8 fixed point

// vertexCount, but never more than the arrays hold (a hand-built mesh may disagree with itself).
std::int32_t projectableCount(const assets::Mesh& mesh) {
  std::size_t count = mesh.vertexCount > 0 ? static_cast<std::size_t>(mesh.vertexCount) : 0;
  count = std::min({count, mesh.vertices.size(), mesh.cameraVertices.size(),
                    mesh.projectedVertices.size()});
  return static_cast<std::int32_t>(count);
}
}  // namespace

void computeCamera(Camera& camera) {
  const Ext pi = core::kPi;
  core::Matrix34 rotation;
  core::matrixOperations.matrixZero(rotation);
  core::Vector3 negated{};
  core::vectorOperations.vectorNegate(negated, camera.position);
  core::Vector3 direction{};
  core::vectorOperations.vectorSub(direction, camera.target, camera.position);
  camera.distance = static_cast<float>(core::vectorOperations.vectorLength(direction));

  const Ext halfAngleTangent = core::extmath::tan(Ext{camera.fieldOfView} / 360 * pi);
  camera.scaleX = kHalfWidth / halfAngleTangent;
  camera.scaleY = kHalfHeight / halfAngleTangent * kAspect;

  const Ext yaw = -core::extmath::atan2(Ext{direction.x}, Ext{direction.z});
  // With the target on the position there is no viewing direction (0 / 0): look level instead of
  // failing, so such a camera keeps yaw 0 and pitch 0 and only the roll applies.
  const Ext ratio = Ext{direction.y} / camera.distance;
  const Ext pitch = (ratio >= -1 && ratio <= 1) ? core::extmath::asin(ratio) : Ext{0};
  const Ext r = -Ext{camera.roll} * pi / 180;

  const Ext sy = core::extmath::sin(yaw), cy = core::extmath::cos(yaw);
  const Ext sp = core::extmath::sin(pitch), cp = core::extmath::cos(pitch);
  const Ext sr = core::extmath::sin(r), cr = core::extmath::cos(r);
  rotation.xx = static_cast<float>(sy * sp * sr + cy * cr);
  rotation.xy = static_cast<float>(cp * sr);
  rotation.xz = static_cast<float>(sy * cr - cy * sp * sr);
  rotation.yx = static_cast<float>(sy * sp * cr - cy * sr);
  rotation.yy = static_cast<float>(cp * cr);
  rotation.yz = static_cast<float>(-cy * sp * cr - sy * sr);
  rotation.zx = static_cast<float>(-sy * cp);
  rotation.zy = static_cast<float>(sp);
  rotation.zz = static_cast<float>(cy * cp);
  core::matrixOperations.matrixTranslate(camera.viewMatrix, rotation, negated);
}

// For every vertex: camera space, then (in front of z = 1 only) floor(c * 256 * scale / cz).
void projectMeshReference(assets::Mesh& mesh, const Camera& camera) {
  const core::Vector3* vertices = mesh.vertices.data();
  core::Vector3* cameraVertices = mesh.cameraVertices.data();
  core::ProjectedVertex* projected = mesh.projectedVertices.data();
  const Ext scaleX = camera.scaleX;
  const Ext scaleY = camera.scaleY;
  const std::int32_t count = projectableCount(mesh);
  for (std::int32_t i = 0; i < count; ++i) {
    core::Vector3& c = cameraVertices[i];
    core::matrixOperations.transformPoint(c, vertices[i], camera.viewMatrix);
    if (Ext{c.z} > kNearPlane) {
      projected[i].x = core::floorToInt(Ext{c.x} * kSubpixel * scaleX / c.z);
      projected[i].y = core::floorToInt(Ext{c.y} * kSubpixel * scaleY / c.z);
      projected[i].z = core::floorToInt(Ext{c.z} * kSubpixel);
    }
  }
}

namespace {

// The long double projection of one vertex: the reference, and the fast path's fallback.
inline void projectVertexExtended(const core::Vector3& vertex, core::Vector3& c, core::ProjectedVertex& projected,
                                  const core::Matrix34& m, Ext scaleX, Ext scaleY) {
  core::matrixOperations.transformPoint(c, vertex, m);
  if (Ext{c.z} > kNearPlane) {
    projected.x = core::floorToInt(Ext{c.x} * kSubpixel * scaleX / c.z);
    projected.y = core::floorToInt(Ext{c.y} * kSubpixel * scaleY / c.z);
    projected.z = core::floorToInt(Ext{c.z} * kSubpixel);
  }
}

// The double form of one row of the matrix applied to a point, rounded to float, when that float
// is provably the one the long double form gives. Products of two floats are exact in double and
// in long double; the three sums of each form stay within 3 roundings of the exact sum, so the
// two results differ by less than 2^-51 * M (M = the sum of the terms' magnitudes). When every
// value within 2^-50 * M of the double sum rounds to the same float, the long double sum does
// too (rounding is monotone). NaN and infinities never pass the test.
inline bool rowToFloat(double a, double b, double c, double w, double px, double py, double pz,
                       float& out) {
  const double ta = a * px, tb = b * py, tc = c * pz;
  const double sum = ta + tb + tc + w;
  const double margin = (std::fabs(ta) + std::fabs(tb) + std::fabs(tc) + std::fabs(w)) * 0x1p-50;
  const float low = static_cast<float>(sum - margin);
  const float high = static_cast<float>(sum + margin);
  out = low;
  // Compared as bits, so -0 and +0 (a sum that might round either way) count as different.
  return __builtin_bit_cast(std::uint32_t, low) == __builtin_bit_cast(std::uint32_t, high);
}

// floor(q) as int32 with floorToInt's out-of-range rule, when every value within 2^-49 * |q| of
// q has the same floor. The double quotient is within 3 roundings (2^-53 each) of the exact one
// and the long double quotient within 2 (2^-64 each), so they differ by less than 2^-51 * |q|.
inline bool floorFast(double q, std::int32_t& out) {
  const double margin = std::fabs(q) * 0x1p-49;
  const double low = q - margin;
  const double high = q + margin;
  // Whole-number range where truncation through int64 is exact; NaN fails the test too.
  if (!(low > -4.0e9 && high < 4.0e9)) return false;
  auto floorOf = [](double v) {
    const std::int64_t t = static_cast<std::int64_t>(v);
    return static_cast<double>(t) > v ? t - 1 : t;
  };
  const std::int64_t fl = floorOf(low);
  if (fl != floorOf(high)) return false;
  out = (fl >= INT32_MIN && fl <= INT32_MAX) ? static_cast<std::int32_t>(fl) : core::kIntegerIndefinite;
  return true;
}

}  // namespace

// Same results as projectMeshReference, bit for bit: each vertex goes through double arithmetic
// and only falls back to long double when a rounding or a floor lies too close to call.
void projectMesh(assets::Mesh& mesh, const Camera& camera) {
  const core::Vector3* vertices = mesh.vertices.data();
  core::Vector3* cameraVertices = mesh.cameraVertices.data();
  core::ProjectedVertex* projected = mesh.projectedVertices.data();
  const core::Matrix34& m = camera.viewMatrix;
  const Ext scaleXExt = camera.scaleX;
  const Ext scaleYExt = camera.scaleY;
  const double scaleX = static_cast<double>(scaleXExt) * 256.0;  // 256 * scale: exact (a power of 2)
  const double scaleY = static_cast<double>(scaleYExt) * 256.0;
  // The matrix in locals: the stores into cameraVertices could otherwise alias it.
  const double xx = m.xx, xy = m.xy, xz = m.xz, xw = m.xw;
  const double yx = m.yx, yy = m.yy, yz = m.yz, yw = m.yw;
  const double zx = m.zx, zy = m.zy, zz = m.zz, zw = m.zw;
  const std::int32_t count = projectableCount(mesh);
  for (std::int32_t i = 0; i < count; ++i) {
    const core::Vector3& v = vertices[i];
    const double px = v.x, py = v.y, pz = v.z;
    float cx, cy, cz;
    if (!rowToFloat(xx, xy, xz, xw, px, py, pz, cx) || !rowToFloat(yx, yy, yz, yw, px, py, pz, cy) ||
        !rowToFloat(zx, zy, zz, zw, px, py, pz, cz)) {
      projectVertexExtended(v, cameraVertices[i], projected[i], m, scaleXExt, scaleYExt);
      continue;
    }
    cameraVertices[i] = core::Vector3{cx, cy, cz, 0.0f};
    if (!(cz > 1.0f)) continue;
    // cx * 256 * scale is rounded once here, where the long double form rounds (cx * 256) * scale
    // once; 256 * scale in double is the double scale times a power of two, so no extra rounding.
    std::int32_t x, y;
    if (!floorFast(static_cast<double>(cx) * scaleX / cz, x) ||
        !floorFast(static_cast<double>(cy) * scaleY / cz, y)) {
      projectVertexExtended(v, cameraVertices[i], projected[i], m, scaleXExt, scaleYExt);
      continue;
    }
    projected[i].x = x;
    projected[i].y = y;
    // cz * 256 is exact and above 256 here, so its floor is its truncation.
    const double depth = static_cast<double>(cz) * 256.0;
    projected[i].z = depth <= 2147483647.0 ? static_cast<std::int32_t>(depth) : core::kIntegerIndefinite;
  }
}

}  // namespace marovel::engine3d
