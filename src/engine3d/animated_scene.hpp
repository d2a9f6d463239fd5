// animated_scene.hpp: an object flown through by a camera, stored as a mesh file plus a 2424-byte
// key file (the position track, then the target track, 101 points of three floats each).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "assets/mesh.hpp"
#include "engine3d/camera.hpp"

namespace marovel::archive {
struct ArchiveSystem;
}

namespace marovel::engine3d {

inline constexpr std::size_t kTrackBytes = sizeof(CameraTrack);  // 1212
inline constexpr std::size_t kKeyFileBytes = 2 * kTrackBytes;    // 2424

// The field of view every animated scene starts with: 150.804 / pi, stored as a float.
float animatedSceneFieldOfView();

// Fills both tracks of scene from a key file's bytes (a short file leaves zeros after what it
// holds, with a warning naming fileName; bytes after 2424 are ignored), then sets fieldOfView to
// 48.0024033 and roll to 0.
void parseKeyFile(AnimatedCamera& scene, std::span<const std::uint8_t> bytes, std::string_view fileName);

// Loads keyFileName into scene's tracks (as parseKeyFile) and meshFileName into mesh (loadMesh).
void loadAnimatedScene(archive::ArchiveSystem& system, assets::Mesh& mesh, AnimatedCamera& scene,
                       std::string_view meshFileName, std::string_view keyFileName);

}  // namespace marovel::engine3d
