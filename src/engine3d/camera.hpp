// camera.hpp: cameras (position, target, field of view, roll) and the projection of meshes.
// computeCamera derives the view matrix and the two projection scales; projectMesh moves a mesh's
// vertices into camera space and projects those in front of the near plane z = 1 to 24.8 offsets.
// The vector and matrix operations are reached through core's operation tables, so
// core::installMathOperations must have run first.
#pragma once

#include "assets/mesh.hpp"
#include "core/isa.hpp"
#include "core/math.hpp"
#include "engine3d/curves.hpp"

namespace marovel::engine3d {

// A camera's inputs and what computeCamera derives from them.
struct Camera {
  core::Vector3 position;
  core::Vector3 target;
  float fieldOfView;  // horizontal, degrees, across the 640-pixel width
  float roll;         // degrees about the viewing direction
  float distance;     // derived: |target - position|
  // The two scales stay in Extended: rounded to float, 320 / tan(45 degrees with the float pi)
  // would become exactly 320 and a point on the 80-pixel line would land one 1/256 step right.
  core::Extended scaleX;      // derived: pixels per unit of x/z
  core::Extended scaleY;      // derived
  core::Matrix34 viewMatrix;  // derived: world to camera space
};

// A camera flown along two tracks: the position's and the target's.
struct AnimatedCamera {
  Camera camera;
  CameraTrack positionTrack;
  CameraTrack targetTrack;
};

// Derives distance, scaleX, scaleY and viewMatrix from position, target, fieldOfView and roll.
// A target equal to the position (no viewing direction) keeps pitch 0 instead of failing.
void computeCamera(Camera& camera);

// Writes cameraVertices for every vertex of mesh and projectedVertices for those with camera-space
// z > 1; the others keep their previous projected values.
void projectMesh(assets::Mesh& mesh, const Camera& camera);

// projectMesh through the given form (core::SimdForm): kAvx2 and kAvx512 four vertices at a time
// where the processor has AVX2, else as kSse2; kSse2 two at a time (else one at a time in
// double); kReference is projectMeshReference. The browser build runs kSse2 on wasm SIMD128.
void projectMeshWith(core::SimdForm form, assets::Mesh& mesh, const Camera& camera);

// projectMesh one vertex at a time in double (with the same Extended fallback), as it runs
// without vectors.
void projectMeshDouble(assets::Mesh& mesh, const Camera& camera);

// The plain Extended form of projectMesh, kept as the reference the fast form is tested against.
void projectMeshReference(assets::Mesh& mesh, const Camera& camera);

}  // namespace marovel::engine3d
