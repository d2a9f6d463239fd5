// camera.cpp: the view matrix and projection scales of a camera, and the projection of meshes.
#include "engine3d/camera.hpp"

#include <algorithm>
#include <cmath>

#include "core/exact.hpp"

namespace marovel::engine3d {

namespace {
using Ext = long double;

constexpr Ext kHalfWidth = 320;
constexpr Ext kHalfHeight = 180;
constexpr Ext kAspect = 1.778L;
constexpr Ext kNearPlane = 1.0L;
constexpr Ext kSubpixel = 256;  // 24.8 fixed point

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
  Matrix34 rotation;
  matrixZero(rotation);
  Vector3 negated{};
  vectorNegate(negated, camera.position);
  Vector3 direction{};
  vectorSub(direction, camera.target, camera.position);
  camera.distance = static_cast<float>(vectorLength(direction));

  const Ext halfAngleTangent = std::tan(Ext{camera.fieldOfView} / 360 * pi);
  camera.scaleX = kHalfWidth / halfAngleTangent;
  camera.scaleY = kHalfHeight / halfAngleTangent * kAspect;

  const Ext yaw = -std::atan2(Ext{direction.x}, Ext{direction.z});
  // With the target on the position there is no viewing direction (0 / 0): look level instead of
  // failing, so such a camera keeps yaw 0 and pitch 0 and only the roll applies.
  const Ext ratio = Ext{direction.y} / camera.distance;
  const Ext pitch = (ratio >= -1 && ratio <= 1) ? std::asin(ratio) : Ext{0};
  const Ext r = -Ext{camera.roll} * pi / 180;

  const Ext sy = std::sin(yaw), cy = std::cos(yaw);
  const Ext sp = std::sin(pitch), cp = std::cos(pitch);
  const Ext sr = std::sin(r), cr = std::cos(r);
  rotation.xx = static_cast<float>(sy * sp * sr + cy * cr);
  rotation.xy = static_cast<float>(cp * sr);
  rotation.xz = static_cast<float>(sy * cr - cy * sp * sr);
  rotation.yx = static_cast<float>(sy * sp * cr - cy * sr);
  rotation.yy = static_cast<float>(cp * cr);
  rotation.yz = static_cast<float>(-cy * sp * cr - sy * sr);
  rotation.zx = static_cast<float>(-sy * cp);
  rotation.zy = static_cast<float>(sp);
  rotation.zz = static_cast<float>(cy * cp);
  matrixTranslate(camera.viewMatrix, rotation, negated);
}

// For every vertex: camera space, then (in front of z = 1 only) floor(c * 256 * scale / cz).
void projectMeshReference(assets::Mesh& mesh, const Camera& camera) {
  const Vector3* vertices = mesh.vertices.data();
  Vector3* cameraVertices = mesh.cameraVertices.data();
  ProjectedVertex* projected = mesh.projectedVertices.data();
  const Ext scaleX = camera.scaleX;
  const Ext scaleY = camera.scaleY;
  const std::int32_t count = projectableCount(mesh);
  for (std::int32_t i = 0; i < count; ++i) {
    Vector3& c = cameraVertices[i];
    transformPoint(c, vertices[i], camera.viewMatrix);
    if (Ext{c.z} > kNearPlane) {
      projected[i].x = core::floorToInt(Ext{c.x} * kSubpixel * scaleX / c.z);
      projected[i].y = core::floorToInt(Ext{c.y} * kSubpixel * scaleY / c.z);
      projected[i].z = core::floorToInt(Ext{c.z} * kSubpixel);
    }
  }
}

void projectMesh(assets::Mesh& mesh, const Camera& camera) { projectMeshReference(mesh, camera); }

}  // namespace marovel::engine3d
