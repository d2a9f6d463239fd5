// twist.cpp: loading, twisting and drawing the emblem of scene G.
#include "engine3d/twist.hpp"

#include <cmath>

#include "archive/file_access.hpp"
#include "core/bounded.hpp"
#include "core/exact.hpp"
#include "core/sine_cosine.hpp"
#include "draw/glow.hpp"
#include "draw/sprites.hpp"

namespace marovel::engine3d {

using draw::drawAlphaGlowLine;

namespace {

constexpr core::Extended kPictureScale = 0.1L;  // the object is drawn at a tenth of the projection
constexpr core::Extended kFixedUnit = 65536.0L, kIntensityUnit = 256.0L;
constexpr double kCentreXDouble = 410.0, kCentreYDouble = 295.0;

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

// A float in fixed point: floor(v * unit), the integer indefinite out of range.
inline std::int32_t fixed(float v, core::Extended unit) {
  return core::floorToInt(static_cast<core::Extended>(v) * unit);
}

// fixed() in double: a float times a power of two up to 2^16 is exact there too.
inline std::int32_t fixedDouble(float v, double unit) {
  const double p = static_cast<double>(v) * unit;
  if (!(p >= -2147483648.0 && p < 2147483648.0)) return core::kIntegerIndefinite;
  return static_cast<std::int32_t>(std::floor(p));
}

// The slot of an angle in the memo, taken over (its pairs dropped) when it held another angle.
inline std::size_t angleSlot(TwistAngles& memo, std::uint32_t bits) {
  const std::size_t slot = (bits * 2654435761u) >> 22;
  if (memo.held[slot] == TwistAngles::kNone || memo.angleBits[slot] != bits) {
    memo.angleBits[slot] = bits;
    memo.held[slot] = TwistAngles::kNone;
  }
  return slot;
}

// The Extended cosine and sine of the angle in a slot angleSlot gave.
inline void extendedPair(TwistAngles& memo, std::size_t slot, float angle) {
  if (memo.held[slot] & TwistAngles::kExtended) return;
  memo.cosine[slot] = core::extmath::cos(static_cast<core::Extended>(angle));
  memo.sine[slot] = core::extmath::sin(static_cast<core::Extended>(angle));
  memo.held[slot] |= TwistAngles::kExtended;
}

// The double cosine and sine of the angle in a slot; false where the double form has none.
inline bool doublePair(TwistAngles& memo, std::size_t slot, float angle) {
  if (!(memo.held[slot] & (TwistAngles::kDouble | TwistAngles::kNoDouble))) {
    const bool made = core::sineCosineDouble(angle, memo.sineDouble[slot], memo.cosineDouble[slot]);
    memo.held[slot] |= made ? TwistAngles::kDouble : TwistAngles::kNoDouble;
  }
  return (memo.held[slot] & TwistAngles::kDouble) != 0;
}

// One vertex of the plain twist.
inline void twistVertex(TwistAngles& memo, const core::Vector3& r, core::Vector3& t, float a, float b) {
  const float angle = static_cast<float>(static_cast<core::Extended>(b) * r.w + a);
  const std::size_t slot = angleSlot(memo, __builtin_bit_cast(std::uint32_t, angle));
  extendedPair(memo, slot, angle);
  const core::Extended c = memo.cosine[slot];
  const core::Extended s = memo.sine[slot];
  t.x = static_cast<float>(c * r.x - s * r.y);
  t.y = static_cast<float>(s * r.x + c * r.y);
}

// The plain line end of a camera vertex.
inline TwistEnd twistEnd(const core::Vector3& p, const Camera& camera) {
  const float x = static_cast<float>(p.x * kPictureScale * camera.scaleX / p.z + kTwistCentreX);
  const float y = static_cast<float>(kTwistCentreY - p.y * kPictureScale * camera.scaleY / p.z);
  return {fixed(x, kFixedUnit), fixed(y, kFixedUnit),
          fixed(endIntensity(p.z, camera.distance), kIntensityUnit)};
}

std::size_t twistCount(const TwistObject& object) {
  return std::min(object.rest.vertices.size(), object.twisted.vertices.size());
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
  object.ends.assign(object.twisted.cameraVertices.size(), TwistEnd{});  // no allocation per frame
  computeCamera(object.camera);
}

void twistObject(TwistObject& object, float a, float b) { twistObjectDouble(object, a, b); }

void twistObjectReference(TwistObject& object, float a, float b) {
  const std::size_t count = twistCount(object);
  for (std::size_t i = 0; i < count; ++i)
    twistVertex(object.angles, object.rest.vertices[i], object.twisted.vertices[i], a, b);
}

// The angle: b * w is exact in double as in Extended (two floats' product fits 48 bits), and the
// sum rounds once to 53 bits (2^-53 of its magnitude) where Extended rounds to 64: 2^-52 of it
// covers both. The turned coordinates: each double cosine and sine lies within 2^-46 of the true
// one, the Extended ones within 2^-63; the two products and the difference round by 2^-53 of
// |x| + |y| each in double, 2^-64 in Extended. 2^-45 of |x| + |y| covers all of it.
void twistObjectDouble(TwistObject& object, float a, float b) {
  const std::size_t count = twistCount(object);
  TwistAngles& memo = object.angles;
  const double bd = b;
  for (std::size_t i = 0; i < count; ++i) {
    const core::Vector3& r = object.rest.vertices[i];
    core::Vector3& t = object.twisted.vertices[i];
    const double sum = bd * r.w + a;
    float angle;
    if (core::floatWithin(sum, std::fabs(sum) * 0x1p-52, angle)) {
      const std::size_t slot = angleSlot(memo, __builtin_bit_cast(std::uint32_t, angle));
      if (doublePair(memo, slot, angle)) {
        const double c = memo.cosineDouble[slot], s = memo.sineDouble[slot];
        const double x = r.x, y = r.y;
        const double bound = (std::fabs(x) + std::fabs(y)) * 0x1p-45;
        float outX, outY;
        if (core::floatWithin(c * x - s * y, bound, outX) && core::floatWithin(s * x + c * y, bound, outY)) {
          t.x = outX;
          t.y = outY;
          continue;
        }
      }
    }
    twistVertex(memo, r, t, a, b);
  }
}

void placeTwistEnds(TwistObject& object) {
  if constexpr (core::kSoftExtended) placeTwistEndsDouble(object);
  else placeTwistEndsReference(object);
}

void placeTwistEndsReference(TwistObject& object) {
  const std::vector<core::Vector3>& vertices = object.twisted.cameraVertices;
  object.ends.resize(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    if (vertices[i].z > 1.0f) object.ends[i] = twistEnd(vertices[i], object.camera);
  }
}

// The projections: the scales 0.1 and scaleX (or scaleY) round to double and their product
// rounds, then the product by x and the quotient by z: five roundings of 2^-53 relative to the
// quotient q in double, where Extended rounds three times by 2^-64; the sum with the centre rounds
// once more in each. The brightness: z * 128 is exact, the quotient and the difference round once
// each. 2^-49 of |q| + |centre| (or |q| + 255) covers both forms. The clamps work on the float:
// a value past 255 rounds to 255 or more, and one below zero to zero (-0 too) or less.
void placeTwistEndsDouble(TwistObject& object) {
  const Camera& camera = object.camera;
  const double scale = static_cast<double>(kPictureScale);
  const double scaleX = scale * static_cast<double>(camera.scaleX);
  const double scaleY = scale * static_cast<double>(camera.scaleY);
  const double distance = camera.distance;
  const std::vector<core::Vector3>& vertices = object.twisted.cameraVertices;
  object.ends.resize(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const core::Vector3& p = vertices[i];
    if (!(p.z > 1.0f)) continue;
    const double z = p.z;
    const double qx = p.x * scaleX / z, qy = p.y * scaleY / z, qi = z * 128.0 / distance;
    float x, y, intensity;
    if (core::floatWithin(qx + kCentreXDouble, (std::fabs(qx) + kCentreXDouble) * 0x1p-49, x) &&
        core::floatWithin(kCentreYDouble - qy, (std::fabs(qy) + kCentreYDouble) * 0x1p-49, y) &&
        core::floatWithin(255.0 - qi, (std::fabs(qi) + 255.0) * 0x1p-49, intensity)) {
      if (intensity > 255.0f) intensity = 255.0f;
      if (intensity <= 0.0f) intensity = 0.0f;
      object.ends[i] = {fixedDouble(x, 65536.0), fixedDouble(y, 65536.0), fixedDouble(intensity, 256.0)};
    } else {
      object.ends[i] = twistEnd(p, camera);
    }
  }
}

void drawTwistObject(core::FrameBuffer& frame, core::FrameBuffer& mask, TwistObject& object,
                     const core::ShadeTable& shade, float a, float b) {
  twistObject(object, a, b);
  assets::Mesh& mesh = object.twisted;
  projectMesh(mesh, object.camera);
  placeTwistEnds(object);
  const std::size_t faceCount =
      std::min(static_cast<std::size_t>(std::max(mesh.faceCount, 0)), mesh.faces.size());
  for (std::size_t f = 0; f < faceCount; ++f) {
    const assets::MeshFace& face = mesh.faces[f];
    if (!(face.flags & assets::kEdgeAB)) continue;  // the other two edges are never drawn
    const auto ia = static_cast<std::size_t>(face.a), ib = static_cast<std::size_t>(face.b);
    if (!(mesh.cameraVertices[ia].z > 1.0f && mesh.cameraVertices[ib].z > 1.0f))
      continue;  // no near clipping
    const TwistEnd& ea = object.ends[ia];
    const TwistEnd& eb = object.ends[ib];
    drawAlphaGlowLine(mask, shade, ea.x, ea.y, ea.intensity, eb.x, eb.y, eb.intensity);
  }
  draw::blendAlphaRect(frame, mask, kTwistRectX, kTwistRectY, kTwistRectW, kTwistRectH);
}

}  // namespace marovel::engine3d
