// flywheel_shaft.cpp: "virtua", a flywheel on a long shaft that runs through open bays of ring
// frames and a caged housing to a second wheel and the crown wheel beyond, on bearing stands.
#include <vector>

#include "cameras/camera_paths.hpp"
#include "core/portable_math.hpp"
#include "kit/space.hpp"
#include "wire.hpp"
#include "worlds.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

namespace {

// Along the shaft (z): the caged housing between the two open bays, and the second wheel.
constexpr double kHousingStart = 580;
constexpr double kHousingEnd = 1150;
constexpr double kSecondWheel = 1610;
constexpr double kShaftEnd = kSecondWheel + 120;

// A flywheel across the shaft at depth z: two toothed faces 20 units apart, the inner rim and the
// hub on both faces, and `spokes` spokes (flat bars in the middle plane), the first at angle
// `spokePhase`.
void addFlywheel(MeshData& mesh, double z, double tip, int teeth, int spokes, double spokePhase) {
  const Vec3 u{1, 0, 0}, v{0, 1, 0};
  const double root = tip - 8, rim = tip * 0.74, hub = 22;
  for (double face : {-10.0, 10.0}) {
    addGearOutline(mesh, {0, 0, z + face}, u, v, tip, root, teeth, 0);
    addCircle(mesh, {0, 0, z + face}, u, v, rim, teeth);
    addCircle(mesh, {0, 0, z + face}, u, v, hub, 8);
  }
  for (int k = 0; k < teeth; k += 3) {
    const double a = 2 * kPi * (k + 0.42) / teeth;
    addSegment(mesh, {tip * pmath::cos(a), tip * pmath::sin(a), z - 10},
               {tip * pmath::cos(a), tip * pmath::sin(a), z + 10});
  }
  for (int k = 0; k < spokes; ++k) {
    const double a = spokePhase + 2 * kPi * k / spokes;
    const Vec3 dir{pmath::cos(a), pmath::sin(a), 0}, side{-pmath::sin(a) * 5, pmath::cos(a) * 5, 0};
    const Vec3 c{0, 0, z};
    const Vec3 p0 = c + dir * hub, p1 = c + dir * rim;
    addQuad(mesh, p0 - side, p1 - side, p1 + side, p0 + side);
  }
}

// An A-frame under the shaft at depth z, standing on a floor 150 units below it.
void addStand(MeshData& mesh, double z) {
  const double floorY = -150;
  addQuad(mesh, {-70, floorY, z - 20}, {70, floorY, z - 20}, {70, floorY, z + 20}, {-70, floorY, z + 20});
  addQuad(mesh, {-70, floorY, z}, {70, floorY, z}, {14, -14, z}, {-14, -14, z});
  addCircle(mesh, {0, 0, z}, {1, 0, 0}, {0, 1, 0}, 20, 8);
}

}  // namespace

World makeFlywheelShaft() {
  World world;
  MeshData& mesh = world.mesh;
  const Vec3 u{1, 0, 0}, v{0, 1, 0};
  // The first flywheel, facing the approach, its window between spokes at the top.
  addFlywheel(mesh, 0, 100, 30, 6, 0);
  // The shaft, a square tube cut every 96 units so that its far parts fade with depth.
  const double half = 12;
  for (double z = -96; z < kShaftEnd; z += 96) {
    const Vec3 c[4] = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
    for (int k = 0; k < 4; ++k) {
      const Vec3 a = c[k], b = c[(k + 1) % 4];
      addQuad(mesh, {a.x, a.y, z}, {b.x, b.y, z}, {b.x, b.y, z + 96}, {a.x, a.y, z + 96});
    }
  }
  // The two open bays: toothed ring frames (ten short struts inside) around the shaft joined by
  // eight rails, and a gear on
  // the shaft between every second pair of frames.
  auto bay = [&](double z0, double z1, double phase) {
    std::vector<double> frames;
    for (double z = z0; z <= z1 + 1; z += 96) frames.push_back(z);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      addGearOutline(mesh, {0, 0, frames[i]}, u, v, 94, 87, 20, phase + 0.05 * double(i));
      addCircle(mesh, {0, 0, frames[i]}, u, v, 80, 20, kPi / 20);
      for (int k = 0; k < 10; ++k) {
        const double a = 2 * kPi * (k + 0.5) / 10;
        addSegment(mesh, {64 * pmath::cos(a), 64 * pmath::sin(a), frames[i]},
                   {87 * pmath::cos(a), 87 * pmath::sin(a), frames[i]});
      }
      if (i % 2 == 1) {
        const double z = frames[i] - 48;
        addGearOutline(mesh, {0, 0, z}, u, v, 33, 27, 12, 0.2 * double(i));
        addCircle(mesh, {0, 0, z}, u, v, 18, 6);
      }
    }
    for (int r = 0; r < 8; ++r) {
      const double a = kPi / 8 + 2 * kPi * r / 8;
      const double x = 84 * pmath::cos(a), y = 84 * pmath::sin(a);
      std::vector<Vec3> rail;
      for (double z : frames) rail.push_back({x, y, z});
      addPolyline(mesh, rail);
    }
  };
  bay(60, 540, 0);
  bay(kHousingEnd + 30, kSecondWheel - 40, 0.3);
  // The housing between them: a cage of crossing helices, 24 each way, hoops every 48 units, half a turn over
  // its length, closed by a toothed ring at each end.
  {
    const double r = 96, length = kHousingEnd - kHousingStart;
    constexpr int kStrands = 24, kSteps = 16;
    for (int dir = -1; dir <= 1; dir += 2)
      for (int k = 0; k < kStrands; ++k) {
        std::vector<Vec3> strand;
        for (int i = 0; i <= kSteps; ++i) {
          const double f = double(i) / kSteps, a = 2 * kPi * k / kStrands + dir * kPi * f;
          strand.push_back({r * pmath::cos(a), r * pmath::sin(a), kHousingStart + length * f});
        }
        addPolyline(mesh, strand);
      }
    for (double z : {kHousingStart, kHousingEnd}) {
      addGearOutline(mesh, {0, 0, z}, u, v, 110, 96, 24, 0);
      addCircle(mesh, {0, 0, z}, u, v, 80, 24);
    }
    for (double z = kHousingStart + 48; z < kHousingEnd; z += 48) addCircle(mesh, {0, 0, z}, u, v, 96, 24);
  }
  // The second wheel at the end, spokes turned so that the window is again at the top.
  addFlywheel(mesh, kSecondWheel, 104, 32, 8, kPi / 8);
  // Beyond it, the crown wheel the shaft drives, larger than the others, with a pinion at its
  // hub: what the window of the second wheel opens onto at the end of the flight.
  {
    const double z = kSecondWheel + 320;
    addGearOutline(mesh, {0, 0, z}, u, v, 150, 136, 44, 0);
    addCircle(mesh, {0, 0, z}, u, v, 112, 44);
    addGearOutline(mesh, {0, 0, z}, u, v, 44, 37, 16, 0);
    addCircle(mesh, {0, 0, z}, u, v, 24, 12);
    for (int k = 0; k < 24; ++k) {
      const double a = 2 * kPi * (k + 0.5) / 24;
      addSegment(mesh, {40 * pmath::cos(a), 40 * pmath::sin(a), z},
                 {112 * pmath::cos(a), 112 * pmath::sin(a), z});
    }
  }
  // Bearing stands under the two wheels.
  addStand(mesh, -60);
  addStand(mesh, kSecondWheel + 60);
  world.key = makeKeyFile(flywheelShaftFlight(), flywheelShaftLook());
  return world;
}

}  // namespace marovel::forge
