// twist.cpp: loading, twisting and drawing the emblem of scene G.
#include "engine3d/twist.hpp"

#include <cmath>

#include "archive/file_access.hpp"
#include "core/exact.hpp"
#include "draw/glow.hpp"
#include "draw/sprites.hpp"

namespace marovel::engine3d {

using draw::drawAlphaGlowLine;

namespace {

constexpr core::Extended kPictureScale = 0.1L;  // the object is drawn at a tenth of the projection

void loadMeshFile(assets::Mesh& mesh, archive::ArchiveSystem& archive, const char* name) {
  const archive::WholeFile file = archive::loadWholeFile(archive, name);
  assets::parseMesh(mesh, file.bytes, name);
}

// Clamped brightness 255 - z * 128 / distance, as a float.
inline float endIntensity(float z, float distance) {
  core::Extended i = 255.0L - static_cast<core::Extended>(z) * 128.0L / distance;
  if (i > 255.0L) i = 255.0L;
  if (i < 0.0L) i = 0.0L;
  return static_cast<float>(i);
}

}  // namespace

void initTwistObject(TwistObject& object, archive::ArchiveSystem& archive) {
  loadMeshFile(object.rest, archive, kTwistMeshName);
  loadMeshFile(object.twisted, archive, kTwistMeshName);
  setUpTwistObject(object);
}

void setUpTwistObject(TwistObject& object) {
  core::vectorSet(object.camera.position, 0.0f, -130.0f, 40.0f);
  core::vectorZero(object.camera.target);
  object.camera.fieldOfView = 60.0f;
  object.camera.roll = 30.0f;
  for (core::Vector3& v : object.rest.vertices) {
    const core::Extended x = v.x, y = v.y, z = v.z;
    v.w = static_cast<float>(core::extmath::sqrt(x * x + y * y + z * z));
  }
  computeCamera(object.camera);
}

void twistObject(TwistObject& object, float a, float b) {
  const std::size_t count = std::min(object.rest.vertices.size(), object.twisted.vertices.size());
  for (std::size_t i = 0; i < count; ++i) {
    const core::Vector3& r = object.rest.vertices[i];
    core::Vector3& t = object.twisted.vertices[i];
    const float angle = static_cast<float>(static_cast<core::Extended>(b) * r.w + a);
    const auto bits = __builtin_bit_cast(std::uint32_t, angle);
    const std::size_t slot = (bits * 2654435761u) >> 22;
    TwistAngles& memo = object.angles;
    if (!memo.filled[slot] || memo.angleBits[slot] != bits) {
      memo.cosine[slot] = core::extmath::cos(static_cast<core::Extended>(angle));
      memo.sine[slot] = core::extmath::sin(static_cast<core::Extended>(angle));
      memo.angleBits[slot] = bits;
      memo.filled[slot] = true;
    }
    const core::Extended c = memo.cosine[slot];
    const core::Extended s = memo.sine[slot];
    t.x = static_cast<float>(c * r.x - s * r.y);
    t.y = static_cast<float>(s * r.x + c * r.y);
  }
}

void drawTwistObject(core::FrameBuffer& frame, core::FrameBuffer& mask, TwistObject& object,
                     const core::ShadeTable& shade, float a, float b) {
  twistObject(object, a, b);
  assets::Mesh& mesh = object.twisted;
  projectMesh(mesh, object.camera);
  const Camera& camera = object.camera;
  const std::size_t faceCount =
      std::min(static_cast<std::size_t>(std::max(mesh.faceCount, 0)), mesh.faces.size());
  for (std::size_t f = 0; f < faceCount; ++f) {
    const assets::MeshFace& face = mesh.faces[f];
    if (!(face.flags & assets::kEdgeAB)) continue;  // the other two edges are never drawn
    const core::Vector3& pa = mesh.cameraVertices[static_cast<std::size_t>(face.a)];
    const core::Vector3& pb = mesh.cameraVertices[static_cast<std::size_t>(face.b)];
    if (!(pa.z > 1.0f && pb.z > 1.0f)) continue;  // no near clipping here
    const float xA = static_cast<float>(pa.x * kPictureScale * camera.scaleX / pa.z + kTwistCentreX);
    const float yA = static_cast<float>(kTwistCentreY - pa.y * kPictureScale * camera.scaleY / pa.z);
    const float xB = static_cast<float>(pb.x * kPictureScale * camera.scaleX / pb.z + kTwistCentreX);
    const float yB = static_cast<float>(kTwistCentreY - pb.y * kPictureScale * camera.scaleY / pb.z);
    const float iA = endIntensity(pa.z, camera.distance);
    const float iB = endIntensity(pb.z, camera.distance);
    const auto fixed = [](float v, core::Extended unit) {
      return core::floorToInt(static_cast<core::Extended>(v) * unit);
    };
    drawAlphaGlowLine(mask, shade, fixed(xA, 65536.0L), fixed(yA, 65536.0L), fixed(iA, 256.0L),
                      fixed(xB, 65536.0L), fixed(yB, 65536.0L), fixed(iB, 256.0L));
  }
  draw::blendAlphaRect(frame, mask, kTwistRectX, kTwistRectY, kTwistRectW, kTwistRectH);
}

}  // namespace marovel::engine3d
