// key_fuzz.cpp: libFuzzer target for the animated-scene (camera key) loader.
// The input is a key file of any length. Whatever it holds fills the two camera tracks (a short
// file leaves zeros, extra bytes are ignored); the camera is then flown along the tracks at
// times picked from the input and a small wire object is drawn through it, so hostile track
// points reach the curve evaluation, the camera set-up, projection and line clipping.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>

#include "assets/mesh.hpp"
#include "core/frame_buffer.hpp"
#include "core/math.hpp"
#include "core/tables.hpp"
#include "engine3d/animated_scene.hpp"
#include "engine3d/wire_scene.hpp"

namespace {

namespace as = marovel::assets;
namespace e3 = marovel::engine3d;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// A cube of side 200 around the origin, every edge of its twelve triangles marked.
as::Mesh makeCube() {
  as::Mesh m;
  m.vertexCount = 8;
  for (int i = 0; i < 8; ++i)
    m.vertices.push_back(
        {(i & 1) ? 100.0f : -100.0f, (i & 2) ? 100.0f : -100.0f, (i & 4) ? 100.0f : -100.0f, 1.0f});
  const int quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  const std::uint32_t all = as::kEdgeAB | as::kEdgeBC | as::kEdgeCA;
  for (const auto& q : quads) {
    m.faces.push_back({q[0], q[1], q[2], all});
    m.faces.push_back({q[0], q[2], q[3], all});
  }
  m.faceCount = static_cast<std::int32_t>(m.faces.size());
  m.cameraVertices.resize(8);
  m.projectedVertices.resize(8);
  return m;
}

struct Fixture {
  std::unique_ptr<marovel::core::FrameBuffer> frame = std::make_unique<marovel::core::FrameBuffer>();
  as::Mesh cube = makeCube();
  Fixture() { marovel::core::installMathOperations(); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A short key file is reported on stderr; keep the fuzzer's own output readable.
  if (std::FILE* quiet = std::fopen("/dev/null", "w")) stderr = quiet;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fx;
  e3::AnimatedCamera scene;
  std::memset(&scene, 0xA5, sizeof scene);  // the loader must overwrite every track byte
  e3::parseKeyFile(scene, std::span<const std::uint8_t>(data, size), "fuzz.key");

  // The tracks hold the file's bytes and then zeros.
  std::uint8_t expected[e3::kKeyFileBytes] = {};
  std::memcpy(expected, data, size < e3::kKeyFileBytes ? size : e3::kKeyFileBytes);
  check(std::memcmp(&scene.positionTrack, expected, e3::kTrackBytes) == 0);
  check(std::memcmp(&scene.targetTrack, expected + e3::kTrackBytes, e3::kTrackBytes) == 0);
  check(scene.camera.fieldOfView == e3::animatedSceneFieldOfView() && scene.camera.roll == 0.0f);

  // Times on either side of segment boundaries, and one from the input's tail.
  float times[4] = {0.0f, 7.5f, 31.999f, 0.0f};
  if (size > e3::kKeyFileBytes + 4) std::memcpy(&times[3], data + e3::kKeyFileBytes, 4);
  for (float t : times) {
    // The presentation's flights run on times from the clock, never NaN or beyond 2^24.
    if (!(t >= 0.0f && t < 16777216.0f)) continue;
    e3::drawAnimatedWireScene(*fx.frame, marovel::core::sharedShadeTable(), fx.cube, scene, t, 0xFF00);
  }
  return 0;
}
