// twist.hpp: the twisted emblem of scene G. Two loads of one mesh: rest keeps the loaded shape
// with each vertex's distance from the origin in w; twisted is rewritten every frame, turned about
// the z axis by an angle that grows with that distance. Its a-b edges are drawn as glow into the
// spare bytes of a mask buffer, which is then blended into a fixed rectangle of the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/archive_system.hpp"
#include "assets/mesh.hpp"
#include "core/extended.hpp"
#include "core/frame_buffer.hpp"
#include "core/tables.hpp"
#include "engine3d/camera.hpp"

namespace marovel::engine3d {

inline constexpr const char* kTwistMeshName = "radioact.s3d";
// The rectangle the object is blended into, and the picture's centre.
inline constexpr int kTwistRectX = 350, kTwistRectY = 258, kTwistRectW = 140, kTwistRectH = 128;
inline constexpr core::Extended kTwistCentreX = 410.0L, kTwistCentreY = 295.0L;

// The cosine and sine of the twist angles met so far, by the angle's bits (direct-mapped). Many
// vertices lie at the same distance and so turn by the same angle; a pure function of the angle,
// an entry stays right for good. A slot holds its angle's pair in Extended, in double (within
// core::kSineCosineDoubleError) or both, each worked out when first asked for.
struct TwistAngles {
  static constexpr std::size_t kSlots = 1024;
  enum : std::uint8_t { kNone = 0, kExtended = 1, kDouble = 2, kNoDouble = 4 };  // what `held` says
  std::uint32_t angleBits[kSlots] = {};
  std::uint8_t held[kSlots] = {};  // kNone: the slot is free or holds another angle's pairs
  core::Extended cosine[kSlots] = {};
  core::Extended sine[kSlots] = {};
  double cosineDouble[kSlots] = {};
  double sineDouble[kSlots] = {};
};

// Where a vertex's line end lands in the mask: x and y in 16.16 pixels around (410, 295), the
// brightness in 8.8.
struct TwistEnd {
  std::int32_t x, y, intensity;
};

// The object: its rest and twisted meshes, its fixed camera, the angles' cosines and sines, and
// the line ends of the twisted vertices (rewritten each frame).
struct TwistObject {
  assets::Mesh rest;
  assets::Mesh twisted;
  Camera camera{};
  TwistAngles angles;
  std::vector<TwistEnd> ends;
};

// Loads "radioact.s3d" twice through the archive and sets the object up (loading, after the
// archive is mounted).
void initTwistObject(TwistObject& object, archive::ArchiveSystem& archive);

// The set-up after the two loads: each rest vertex's w := its distance from the origin; the camera
// at (0, -130, 40) looking at the origin, field of view 60, roll 30; ends sized to the twisted
// mesh's camera vertices.
void setUpTwistObject(TwistObject& object);

// twisted[i] := rest[i] turned about z by the float angle b * rest[i].w + a (radians); z is kept.
// Through the double form everywhere: the hardware's extended sine and cosine cost more than the
// double series too.
void twistObject(TwistObject& object, float a, float b);

// twistObject computed in double where a bound decides the float, in extended precision where it
// does not.
void twistObjectDouble(TwistObject& object, float a, float b);

// twistObject in its plain form, every value in extended precision; the reference of the double
// form.
void twistObjectReference(TwistObject& object, float a, float b);

// ends[i] := the line end of the twisted mesh's camera vertex i, for each vertex in front of z = 1
// (the others' entries are left as they are; ends is sized to the camera vertices). Where extended
// precision is the software type, through the double form; where it is the hardware's, the plain
// form is as fast.
void placeTwistEnds(TwistObject& object);

// placeTwistEnds computed in double where a bound decides each float, in extended precision where
// it does not.
void placeTwistEndsDouble(TwistObject& object);

// placeTwistEnds in its plain form, every value in extended precision.
void placeTwistEndsReference(TwistObject& object);

// Twists the object, projects it and draws its a-b edges (both ends in front of z = 1) into the
// mask's spare bytes around (410, 295), then blends the mask into frame over x 350..489,
// y 258..385. The caller prepares the mask (colours to show, spare bytes cleared of old lines).
void drawTwistObject(core::FrameBuffer& frame, core::FrameBuffer& mask, TwistObject& object,
                     const core::ShadeTable& shade, float a, float b);

}  // namespace marovel::engine3d
