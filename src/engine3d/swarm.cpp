// swarm.cpp: the flare and sprite swarms' set-up, reshaping and drawing.
#include "engine3d/swarm.hpp"

#include <cmath>

#include "archive/file_access.hpp"
#include "assets/images.hpp"
#include "core/bounded.hpp"
#include "core/exact.hpp"
#include "draw/sprite_scale.hpp"
#include "draw/sprites.hpp"

namespace marovel::engine3d {

using draw::drawScaledSprite;

namespace {

constexpr std::uint8_t kFlareDarkening = 16;
constexpr core::Extended kFlareCentre = 210.0L;

void makePointMesh(assets::Mesh& mesh, int count) {
  mesh.vertexCount = count;
  mesh.faceCount = 0;
  mesh.vertices.assign(static_cast<std::size_t>(count), core::Vector3{});
  mesh.cameraVertices.assign(static_cast<std::size_t>(count), core::Vector3{});
  mesh.projectedVertices.assign(static_cast<std::size_t>(count), core::ProjectedVertex{});
  mesh.faces.clear();
}

void placeCamera(Camera& camera, float roll) {
  core::vectorSet(camera.position, 10.0f, 0.0f, -500.0f);
  core::vectorZero(camera.target);
  camera.fieldOfView = 120.0f;
  camera.roll = roll;
  computeCamera(camera);
}

// Eight keys, x then y then z of each, every coordinate randomBelow(range) - range / 2.
void drawKeys(KeyRing& keys, core::RandomGenerator& random, std::int32_t range) {
  for (core::Vector3& key : keys.keys) {
    key.x = static_cast<float>(core::randomBelow(random, range) - range / 2);
    key.y = static_cast<float>(core::randomBelow(random, range) - range / 2);
    key.z = static_cast<float>(core::randomBelow(random, range) - range / 2);
  }
}

// 4 / (z / distance)^2 in extended precision.
inline core::Extended depthFactor(float z, float distance) {
  const core::Extended q = static_cast<core::Extended>(z) / distance;
  return 4.0L / (q * q);
}

}  // namespace

std::int32_t flareSize(float z, float distance) { return core::floorToInt(depthFactor(z, distance)); }

FlarePlace placeFlare(const core::Vector3& p, const Camera& camera) {
  if constexpr (core::kSoftExtended) return placeFlareDouble(p, camera);
  else return placeFlareReference(p, camera);
}

FlarePlace placeFlareReference(const core::Vector3& p, const Camera& camera) {
  const float sx = static_cast<float>(static_cast<core::Extended>(p.x) * camera.scaleX / p.z);
  const float sy = static_cast<float>(static_cast<core::Extended>(p.y) * camera.scaleY / p.z);
  return {core::floorToInt(sx + kFlareCentre), core::floorToInt(sy + kFlareCentre),
          flareSize(p.z, camera.distance)};
}

// The projections: the scale rounds to double, the product and the quotient round once each,
// three roundings of 2^-53 where Extended rounds twice by 2^-64: 2^-50 of the quotient covers both.
// floor(s + 210) for a float s is floor(s) + 210 exactly whenever Extended adds the two without
// rounding, which it does for |s| >= 2^-34 (the sum spans at most 64 bits) and for zero. The size:
// the quotient, its square and 4 over it round once each, 2^-50 of the result covers both forms
// (where the square overflows a double, the double 0 and the extended result below 1 share their
// floor).
FlarePlace placeFlareDouble(const core::Vector3& p, const Camera& camera) {
  const double z = p.z;
  const double qx = p.x * static_cast<double>(camera.scaleX) / z;
  const double qy = p.y * static_cast<double>(camera.scaleY) / z;
  const double q = z / camera.distance;
  const double factor = 4.0 / (q * q);
  float sx, sy;
  FlarePlace place;
  const auto shifted = [](float s, std::int32_t& out) {
    if (!(s == 0.0f || std::fabs(s) >= 0x1p-34f)) return false;
    const double v = std::floor(static_cast<double>(s)) + 210.0;  // exact for |s| < 2^53
    if (!(v >= -2147483648.0 && v < 2147483648.0)) return false;
    out = static_cast<std::int32_t>(v);
    return true;
  };
  if (core::floatWithin(qx, std::fabs(qx) * 0x1p-50, sx) &&
      core::floatWithin(qy, std::fabs(qy) * 0x1p-50, sy) && shifted(sx, place.x) && shifted(sy, place.y) &&
      core::floorWithin(factor, factor * 0x1p-50, place.size))
    return place;
  return placeFlareReference(p, camera);
}

void setUpFlareSwarm(FlareSwarm& swarm, std::span<const std::uint8_t> fileBytes) {
  swarm.texture = assets::padBlock(fileBytes, kFlareTextureName, assets::kTgaHeaderBytes, kFlareTextureBytes);
  for (std::size_t k = 0; k < swarm.texture.size(); ++k) {
    if (k % 4 == 3) continue;  // the spare byte stays
    const std::uint8_t b = swarm.texture[k];
    swarm.texture[k] = static_cast<std::uint8_t>(b > kFlareDarkening ? b - kFlareDarkening : 0);
  }
  makePointMesh(swarm.points, kFlarePoints);
  placeCamera(swarm.camera, 204.0f);
  swarm.ready = true;
}

void reshapeFlareSwarm(FlareSwarm& swarm, core::RandomGenerator& random) {
  // The seed of the next call comes from the sequence this one starts, so every call gives a new
  // swarm and the series of shapes is fixed (the first starts from 303).
  random.randomSeed = static_cast<std::uint32_t>(swarm.flareSeed);
  swarm.flareSeed = core::randomBelow(random, 65536);
  drawKeys(swarm.keys, random, 128);
  sampleKeyRing(swarm.keys, kFlarePoints / 8, swarm.points.vertices.data());
}

void updateFlareSwarm(FlareSwarm& swarm, core::RandomGenerator& random, archive::ArchiveSystem& archive) {
  if (!swarm.ready) {
    const archive::WholeFile file = archive::loadWholeFile(archive, kFlareTextureName);
    setUpFlareSwarm(swarm, file.bytes);
  }
  reshapeFlareSwarm(swarm, random);
}

void drawFlareSwarm(core::FrameBuffer& frame, const core::ShadeTable& shade, FlareSwarm& swarm, float time,
                    std::int32_t intensity) {
  if (!swarm.ready) return;
  const core::Extended angle = static_cast<core::Extended>(time) * 0.005L;
  core::vectorSet(swarm.camera.position, static_cast<float>(core::extmath::cos(angle) * 140.0L),
                  static_cast<float>(core::extmath::sin(angle) * 140.0L), 30.0f);
  computeCamera(swarm.camera);
  projectMesh(swarm.points, swarm.camera);
  const Camera& camera = swarm.camera;
  for (const core::Vector3& p : swarm.points.cameraVertices) {
    if (!(p.z > 1.0f)) continue;
    const FlarePlace place = placeFlare(p, camera);
    drawScaledSprite(frame, shade, swarm.texture.data(), place.x, place.y, kFlareSide, kFlareSide, place.size,
                     place.size, intensity);
  }
}

void initSpriteSwarm(SpriteSwarm& swarm, core::RandomGenerator& random) {
  random.randomSeed = kSpriteSeed;
  drawKeys(swarm.keys, random, 200);
  makePointMesh(swarm.points, kSpritePoints);
  sampleKeyRing(swarm.keys, kSpritePoints / 8, swarm.points.vertices.data());
  placeCamera(swarm.camera, 0.0f);
}

void drawSpriteSwarm(core::FrameBuffer& frame, SpriteSwarm& swarm, const std::uint8_t* const sprites[3],
                     float time, std::int32_t intensity, const core::ClipRect& spriteClip) {
  if (swarm.points.cameraVertices.size() < static_cast<std::size_t>(kSpritePoints)) return;
  const core::Extended t = time;
  core::vectorSet(swarm.camera.position, static_cast<float>(core::extmath::cos(t * 0.01L) * 80.0L),
                  static_cast<float>(core::extmath::sin(t * 0.02L) * 80.0L), 40.0f);
  computeCamera(swarm.camera);
  projectMesh(swarm.points, swarm.camera);
  const Camera& camera = swarm.camera;
  for (int i = 0; i < kSpritePoints; ++i) {
    const core::Vector3& p = swarm.points.cameraVertices[static_cast<std::size_t>(i)];
    if (!(p.z > 1.0f)) continue;
    const float sx = static_cast<float>(static_cast<core::Extended>(p.x) * camera.scaleX / p.z);
    const float sy = static_cast<float>(static_cast<core::Extended>(p.y) * camera.scaleY / p.z);
    // Capped before the conversion so a brightness past 2^31 cannot become the integer indefinite.
    const core::Extended brightness = depthFactor(p.z, camera.distance) * intensity;
    std::int32_t v = brightness >= 255.0L ? 255 : core::floorToInt(brightness);
    if (v < 0) v = 0;  // a negative brightness would index the blit's table out of bounds
    const std::int32_t x = core::roundHalfEven(sx) + 320 - kSwarmSpriteSide / 2;
    const std::int32_t y = core::roundHalfEven(sy) + 240 - kSwarmSpriteSide / 2;
    draw::drawAdditiveSprite(x, y, kSwarmSpriteSide, kSwarmSpriteSide, static_cast<std::uint32_t>(v),
                             sprites[i % 3], frame, spriteClip);
  }
}

}  // namespace marovel::engine3d
