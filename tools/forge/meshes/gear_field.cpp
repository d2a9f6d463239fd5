// gear_field.cpp: "tarem2", the field of gears on axles over a floor grid that the camera loops
// over; gears that stand tall keep clear of the flight.
#include <algorithm>

#include "cameras/camera_paths.hpp"
#include "core/portable_math.hpp"
#include "kit/noise.hpp"
#include "kit/space.hpp"
#include "wire.hpp"
#include "worlds.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

namespace {

// A vertical square axle from y0 to y1.
void addAxle(MeshData& mesh, double x, double z, double y0, double y1, double half) {
  const Vec3 corner[4] = {
      {x - half, 0, z - half}, {x + half, 0, z - half}, {x + half, 0, z + half}, {x - half, 0, z + half}};
  for (int k = 0; k < 4; ++k) {
    const Vec3 a = corner[k], b = corner[(k + 1) % 4];
    addQuad(mesh, {a.x, y0, a.z}, {b.x, y0, b.z}, {b.x, y1, b.z}, {a.x, y1, a.z});
  }
}

// A gear lying flat at height y, with its rim, hub and spokes.
void addFlatGear(MeshData& mesh, double x, double y, double z, double r, int teeth, double phase) {
  const Vec3 centre{x, y, z}, u{1, 0, 0}, v{0, 0, 1};
  addGearOutline(mesh, centre, u, v, r, r - std::max(5.0, r * 0.14), teeth, phase);
  addCircle(mesh, centre, u, v, r * 0.72, 2 * teeth, phase);
  addCircle(mesh, centre, u, v, r * 0.22, 6, phase);
  for (int k = 0; k < 3; ++k) {
    const double a = phase + 2 * kPi * k / 3;
    const Vec3 dir{pmath::cos(a), 0, pmath::sin(a)}, side{-pmath::sin(a) * 2.5, 0, pmath::cos(a) * 2.5};
    const Vec3 p0 = centre + dir * (r * 0.22), p1 = centre + dir * (r * 0.72);
    addQuad(mesh, p0 - side, p1 - side, p1 + side, p0 + side);
  }
}

// Horizontal distance from (x, z) to the nearest sampled point of a path.
double distanceToPath(const Path& path, double x, double z) {
  double best = 1e30;
  for (int i = 0; i < 32 * 32; ++i) {
    const Vec3 p = path(i / 32.0);
    best = std::min(best, pmath::hypot(p.x - x, p.z - z));
  }
  return best;
}

}  // namespace

World makeGearField() {
  const Path flight = gearFieldFlight();
  World world;
  MeshData& mesh = world.mesh;
  Rng rng(0x74617265u);
  // Floor grid.
  const double floorY = -90, cell = 120, extent = 720;
  for (double x = -extent; x < extent; x += cell)
    for (double z = -extent; z < extent; z += cell)
      addQuad(mesh, {x, floorY, z}, {x + cell, floorY, z}, {x + cell, floorY, z + cell},
              {x, floorY, z + cell});
  // Gears on axles on a jittered grid. Low gears sit below the flight; tall ones stand clear of it.
  for (double gx = -660; gx <= 660; gx += 120)
    for (double gz = -600; gz <= 600; gz += 120) {
      const double x = gx + rng.range(-30, 30), z = gz + rng.range(-30, 30);
      const double r = rng.range(24, 50);
      const int teeth = std::max(8, int(r / 4.2));
      const double clear = distanceToPath(flight, x, z);
      double y = rng.range(-40, 5);
      if (clear > r + 45 && rng.uniform() < 0.45f) y = rng.range(70, 130);
      addAxle(mesh, x, z, floorY, y, 3);
      addFlatGear(mesh, x, y, z, r, teeth, rng.range(0, 1));
    }
  world.key = makeKeyFile(flight, gearFieldLook());
  return world;
}

}  // namespace marovel::forge
