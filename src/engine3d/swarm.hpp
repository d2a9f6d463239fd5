// swarm.hpp: the two particle swarms. Points on eight random cubic arcs (a KeyRing sampled 16 or
// 8 times per arc), seen through a camera circling the origin and drawn additively: scene G's 128
// flares scaled by distance (drawScaledSprite), scene A's 64 sprites dimmed by distance
// (the additive sprite blit). The random key points come from the shared generator after a fixed
// reseed, so the shapes are the same on every run.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "archive/archive_system.hpp"
#include "assets/mesh.hpp"
#include "core/clip.hpp"
#include "core/frame_buffer.hpp"
#include "core/random.hpp"
#include "core/tables.hpp"
#include "engine3d/camera.hpp"
#include "engine3d/curves.hpp"

namespace marovel::engine3d {

inline constexpr const char* kFlareTextureName = "flare128.tga";
inline constexpr int kFlareSide = 128;
inline constexpr std::size_t kFlareTextureBytes = kFlareSide * kFlareSide * 4;  // 65,536
inline constexpr int kFlarePoints = 128;                                        // 8 arcs of 16
inline constexpr int kSpritePoints = 64;                                        // 8 arcs of 8
inline constexpr int kSwarmSpriteSide = 64;
inline constexpr std::int32_t kFirstFlareSeed = 303;
inline constexpr std::uint32_t kSpriteSeed = 202;

// Scene G's flares: set up by the first updateFlareSwarm, reshaped by every call.
struct FlareSwarm {
  bool ready = false;
  std::int32_t flareSeed = kFirstFlareSeed;  // the seed the next reshaping starts from
  std::vector<std::uint8_t> texture;         // 128 x 128 pixels, darkened by 16
  KeyRing keys{};
  assets::Mesh points;  // 128 vertices, no faces
  Camera camera{};
};

// Scene A's sprites: built once by initSpriteSwarm; only the camera moves.
struct SpriteSwarm {
  KeyRing keys{};
  assets::Mesh points;  // 64 vertices, no faces
  Camera camera{};
};

// First call: reads "flare128.tga" through the archive and sets the swarm up. Every call: reseeds
// the generator from flareSeed, draws the next flareSeed and a new key ring, and lays the points.
void updateFlareSwarm(FlareSwarm& swarm, core::RandomGenerator& random, archive::ArchiveSystem& archive);

// The one-time set-up from the bytes of "flare128.tga" (18-byte header, then pixels; a short file
// is padded with zeros): texture darkened by 16, 128 points, camera at (10, 0, -500) looking at the
// origin, field of view 120, roll 204.
void setUpFlareSwarm(FlareSwarm& swarm, std::span<const std::uint8_t> fileBytes);

// The reshaping every updateFlareSwarm call makes once the swarm is set up.
void reshapeFlareSwarm(FlareSwarm& swarm, core::RandomGenerator& random);

// Circles the camera (radius 140, height 30) by time and draws each point in front of the camera
// as the flare texture in a box of half size flareSize, centred on (210, 210) + its projection.
void drawFlareSwarm(core::FrameBuffer& frame, const core::ShadeTable& shade, FlareSwarm& swarm, float time,
                    std::int32_t intensity);

// Half size of a flare at camera-space depth z: floor(4 / (z / distance)^2).
std::int32_t flareSize(float z, float distance);

// Where a flare lands: its box's centre and half size.
struct FlarePlace {
  std::int32_t x, y, size;
};

// The place of a flare at camera-space point p (in front of z = 1): floor(210 + the float
// projection p.x * scaleX / p.z) and the same in y, and flareSize. Where extended precision is the
// software type, through the double form; where it is the hardware's, the plain form is as fast.
FlarePlace placeFlare(const core::Vector3& p, const Camera& camera);

// placeFlare computed in double where a bound decides each value, in extended precision where it
// does not.
FlarePlace placeFlareDouble(const core::Vector3& p, const Camera& camera);

// placeFlare in its plain form, every value in extended precision.
FlarePlace placeFlareReference(const core::Vector3& p, const Camera& camera);

// Seeds the generator with 202, draws the eight key points (-100..99), lays the 64 points and sets
// the camera at (10, 0, -500) looking at the origin, field of view 120, roll 0.
void initSpriteSwarm(SpriteSwarm& swarm, core::RandomGenerator& random);

// Moves the camera by time and adds sprite i mod 3 (64 x 64) for each point in front of it,
// brightness min(255, floor(4 / (z / distance)^2 * intensity)), clipped to spriteClip.
void drawSpriteSwarm(core::FrameBuffer& frame, SpriteSwarm& swarm, const std::uint8_t* const sprites[3],
                     float time, std::int32_t intensity, const core::ClipRect& spriteClip);

}  // namespace marovel::engine3d
