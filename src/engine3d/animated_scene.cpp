// animated_scene.cpp: reads the two camera tracks of a key file and sets the scene camera's lens.
#include "engine3d/animated_scene.hpp"

#include <cstring>

#include "archive/archive.hpp"
#include "assets/images.hpp"
#include "core/extended.hpp"

namespace marovel::engine3d {

float animatedSceneFieldOfView() {
  // The extended constant 150.804 over the float pi, rounded once when stored: 48.0024033.
  return static_cast<float>(150.804L / static_cast<core::Extended>(3.1415927f));
}

void parseKeyFile(AnimatedCamera& scene, std::span<const std::uint8_t> bytes, std::string_view fileName) {
  const std::vector<std::uint8_t> block = assets::padBlock(bytes, fileName, 0, kKeyFileBytes);
  std::memcpy(&scene.positionTrack, block.data(), kTrackBytes);
  std::memcpy(&scene.targetTrack, block.data() + kTrackBytes, kTrackBytes);
  scene.camera.fieldOfView = animatedSceneFieldOfView();
  scene.camera.roll = 0.0f;
}

void loadAnimatedScene(archive::ArchiveSystem& system, assets::Mesh& mesh, AnimatedCamera& scene,
                       std::string_view meshFileName, std::string_view keyFileName) {
  const archive::WholeFile key = archive::loadWholeFile(system, keyFileName);
  parseKeyFile(scene, key.bytes, keyFileName);
  assets::loadMesh(system, mesh, meshFileName);
}

}  // namespace marovel::engine3d
