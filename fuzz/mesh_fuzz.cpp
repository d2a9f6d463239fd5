// mesh_fuzz.cpp: libFuzzer target for the mesh loader.
// The input is a mesh file. A mesh that loads must keep the loader's promises (counts equal to
// the arrays, every face index inside the vertices); it is then flown through as a wireframe and
// drawn as the solid object, so that hostile coordinates reach projection, clipping and filling.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

#include "assets/mesh.hpp"
#include "core/clip.hpp"
#include "core/frame_buffer.hpp"
#include "core/math.hpp"
#include "core/tables.hpp"
#include "engine3d/animated_scene.hpp"
#include "engine3d/solid_mesh.hpp"
#include "engine3d/wire_scene.hpp"

namespace {

namespace as = marovel::assets;
namespace e3 = marovel::engine3d;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// What every run shares: the frame, the solid renderer's tables and a camera on a fixed flight.
struct Fixture {
  std::unique_ptr<marovel::core::FrameBuffer> frame = std::make_unique<marovel::core::FrameBuffer>();
  std::unique_ptr<e3::SolidMeshTables> tables = std::make_unique<e3::SolidMeshTables>();
  e3::AnimatedCamera flight{};
  Fixture() {
    marovel::core::installMathOperations();
    for (int i = 0; i < e3::kTrackPoints; ++i) {
      // A camera circling at some distance, always looking at the origin.
      flight.positionTrack.points[i] = {static_cast<float>(i % 7) * 40.0f - 120.0f, -300.0f,
                                        static_cast<float>(i % 5) * 30.0f};
      flight.targetTrack.points[i] = {0.0f, 0.0f, 0.0f};
    }
    flight.camera.fieldOfView = e3::animatedSceneFieldOfView();
    flight.camera.roll = 0.0f;
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The loader explains every rejection on stderr; keep the fuzzer's own output readable.
  if (std::FILE* quiet = std::fopen("/dev/null", "w")) stderr = quiet;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fx;
  as::Mesh mesh;
  const bool ok = as::parseMesh(mesh, std::span<const std::uint8_t>(data, size), "fuzz._3d");
  const auto vertices = static_cast<std::size_t>(mesh.vertexCount);
  const auto faces = static_cast<std::size_t>(mesh.faceCount);
  check(mesh.vertexCount >= 0 && mesh.faceCount >= 0);
  check(mesh.vertices.size() == vertices && mesh.cameraVertices.size() == vertices &&
        mesh.projectedVertices.size() == vertices && mesh.faces.size() == faces);
  if (!ok) {
    check(vertices == 0 && faces == 0);
    return 0;
  }
  check(size >= as::kMeshHeaderBytes + vertices * as::kVertexRecordBytes + faces * as::kFaceRecordBytes);
  for (const as::MeshFace& f : mesh.faces)
    check(f.a >= 0 && f.a < mesh.vertexCount && f.b >= 0 && f.b < mesh.vertexCount && f.c >= 0 &&
          f.c < mesh.vertexCount);

  // Big meshes are valid but slow to draw; the loader's checks are what matter for them.
  if (faces > 2000) return 0;
  const float time = static_cast<float>(size % 97) / 3.0f;
  e3::drawAnimatedWireScene(*fx.frame, marovel::core::sharedShadeTable(), mesh, fx.flight, time, 0xFF00);
  e3::rotateProjectMesh(mesh, time * 11.0f, time * 7.0f, time * 3.0f, 320, 240, 1.0f + time);
  e3::drawSolidMesh(mesh, *fx.frame, *fx.tables, marovel::core::kViewportClip);
  return 0;
}
