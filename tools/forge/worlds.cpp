// worlds.cpp: the gear field and the flywheel shaft with their camera paths.
#include "worlds.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/portable_math.hpp"
#include "gears.hpp"
#include "noise.hpp"
#include "raster.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLoop = 32.0;

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }

void putFloat(std::vector<std::uint8_t>& out, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(bits >> (8 * i)));
}

// Derivative of a path by key time (central difference; the paths are smooth and periodic).
Vec3 tangent(const Path& path, double s) {
  const double h = 1e-4;
  return (path(s + h) - path(s - h)) * (1.0 / (2 * h));
}

// The 101 control points of one track, as floats in engine order (x, y, z).
std::vector<Vec3> trackPoints(const Path& path) {
  std::vector<Vec3> points(101);
  for (int k = 0; k <= 32; ++k) {
    const double s = k == 32 ? 0.0 : double(k);  // the loop closes on point 0 exactly
    const Vec3 c = path(s);
    const Vec3 d = tangent(path, s) * (1.0 / 3.0);
    points[3 * k] = c;
    if (k < 32) points[3 * k + 1] = c + d;
    if (k > 0) points[3 * k - 1] = c - d;
  }
  for (int k = 97; k <= 100; ++k) points[k] = points[k - 96];
  return points;
}

void putTrack(std::vector<std::uint8_t>& out, const Path& path) {
  for (const Vec3& p : trackPoints(path)) {
    putFloat(out, float(p.x));
    putFloat(out, float(p.z));  // the second stored coordinate is the engine's z
    putFloat(out, float(p.y));  // the third is the engine's y, the vertical
  }
}

// Adds a toothed outline (4 corners per tooth) in the plane spanned by axes u and v around centre.
void addGearOutline(MeshData& mesh, Vec3 centre, Vec3 u, Vec3 v, double tip, double root, int teeth,
                    double phase) {
  std::vector<std::int32_t> loop;
  const double fraction[4] = {0.0, 0.3, 0.55, 0.85};
  for (int t = 0; t < teeth; ++t)
    for (int k = 0; k < 4; ++k) {
      const double a = phase + 2 * kPi * (t + fraction[k]) / teeth;
      const double r = (k == 1 || k == 2) ? tip : root;
      const Vec3 p = centre + u * (r * pmath::cos(a)) + v * (r * pmath::sin(a));
      loop.push_back(mesh.addVertex(float(p.x), float(p.y), float(p.z)));
    }
  mesh.addPolygon(loop);
}

// Adds a regular polygon with `corners` corners.
void addCircle(MeshData& mesh, Vec3 centre, Vec3 u, Vec3 v, double r, int corners, double phase = 0) {
  std::vector<std::int32_t> loop;
  for (int k = 0; k < corners; ++k) {
    const double a = phase + 2 * kPi * k / corners;
    const Vec3 p = centre + u * (r * pmath::cos(a)) + v * (r * pmath::sin(a));
    loop.push_back(mesh.addVertex(float(p.x), float(p.y), float(p.z)));
  }
  mesh.addPolygon(loop);
}

// Adds a quad polygon.
void addQuad(MeshData& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  mesh.addPolygon({mesh.addVertex(float(a.x), float(a.y), float(a.z)),
                   mesh.addVertex(float(b.x), float(b.y), float(b.z)),
                   mesh.addVertex(float(c.x), float(c.y), float(c.z)),
                   mesh.addVertex(float(d.x), float(d.y), float(d.z))});
}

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

// A periodic Catmull-Rom curve through 32 knots, knot k at key time k.
Path knotPath(std::vector<Vec3> knots) {
  return [knots = std::move(knots)](double s) {
    const int n = int(knots.size());
    const double f0 = std::floor(s);
    const int k = ((int(f0) % n) + n) % n;
    const double f = s - f0;
    const Vec3 p0 = knots[(k + n - 1) % n], p1 = knots[k], p2 = knots[(k + 1) % n], p3 = knots[(k + 2) % n];
    const Vec3 m1 = (p2 - p0) * 0.5, m2 = (p3 - p1) * 0.5;
    const double f2 = f * f, f3 = f2 * f;
    return p1 * (2 * f3 - 3 * f2 + 1) + m1 * (f3 - 2 * f2 + f) + p2 * (-2 * f3 + 3 * f2) + m2 * (f3 - f2);
  };
}

// A single drawn line: a face whose only flagged edge is a-b.
void addSegment(MeshData& mesh, Vec3 a, Vec3 b) {
  const std::int32_t ia = mesh.addVertex(float(a.x), float(a.y), float(a.z));
  const std::int32_t ib = mesh.addVertex(float(b.x), float(b.y), float(b.z));
  mesh.faces.push_back({ia, ib, ib, kDrawAB});
}

// A drawn polyline through the points, each point one shared vertex: one face per piece, whose
// only flagged edge is a-b.
void addPolyline(MeshData& mesh, const std::vector<Vec3>& points) {
  std::vector<std::int32_t> ids;
  for (const Vec3& p : points) ids.push_back(mesh.addVertex(float(p.x), float(p.y), float(p.z)));
  for (std::size_t i = 0; i + 1 < ids.size(); ++i) mesh.faces.push_back({ids[i], ids[i + 1], ids[i + 1], kDrawAB});
}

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

std::vector<std::uint8_t> makeKeyFile(const Path& position, const Path& target) {
  std::vector<std::uint8_t> out;
  out.reserve(2424);
  putTrack(out, position);
  putTrack(out, target);
  return out;
}

World makeGearField() {
  const Path flight = [](double s) {
    const double t = 2 * kPi * s / kLoop;
    return Vec3{330 * pmath::cos(t) + 70 * pmath::cos(2 * t), 40 + 12 * pmath::sin(3 * t),
                260 * pmath::sin(t) - 60 * pmath::sin(2 * t)};
  };
  const Path look = [flight](double s) {
    // Far enough ahead that the view glides over the field instead of looking straight down.
    const Vec3 ahead = flight(s + 3.5);
    return Vec3{ahead.x, 2 + 8 * pmath::sin(2 * kPi * s * 2 / kLoop), ahead.z};
  };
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
  world.key = makeKeyFile(flight, look);
  return world;
}

World makeFlywheelShaft() {
  // The flight, one knot per key: outside, the machine whole from its front left (keys 1 to 3),
  // straight at the first wheel and through the window between two of its spokes (about key 4.7),
  // along the shaft through the open bay of ring frames, the caged housing and the second bay,
  // one section every 8 seconds (180 units a key), and up to the second wheel's window (key 13.3);
  // then out and back along the outside of the machine to the start, the machine always in view.
  const std::vector<Vec3> places = {
      {-360, 135, -330},                                                            // 0
      {-330, 125, -330}, {-185, 105, -345}, {-30, 66, -230}, {0, 52, -130},          // 1 .. 4
      {0, 50, 54},       {0, 46, 234},     {6, 54, 414},    {0, 48, 594},           // 5 .. 8
      {-6, 52, 774},     {0, 47, 954},     {5, 53, 1134},   {0, 50, 1314},          // 9 .. 12
      {0, 50, 1494},     {0, 68, 1720},    {160, 100, 1760}, {290, 170, 1680},      // 13 .. 16
      {290, 170, 1500},  {290, 140, 1280}, {280, 120, 1060}, {290, 140, 840},       // 17 .. 20
      {280, 170, 620},   {290, 150, 400},  {270, 130, 180},  {250, 120, -20},       // 21 .. 24
      {200, 140, -220},  {90, 180, -380},  {-60, 200, -460}, {-200, 190, -480},     // 25 .. 28
      {-300, 170, -450}, {-350, 150, -400}, {-350, 140, -360},                      // 29 .. 31
  };
  const std::vector<Vec3> targets = {
      {0, 0, 120},                                                                 // 0
      {0, 0, 120},      {0, 10, 60},      {0, 40, 0},       {0, 48, 120},          // 1 .. 4
      {0, 40, 300},     {0, 36, 470},     {0, 40, 650},     {0, 36, 830},          // 5 .. 8
      {0, 40, 1010},    {0, 36, 1190},    {0, 40, 1370},    {0, 40, 1550},         // 9 .. 12
      {0, 46, 1730},    {0, 20, 1950},    {0, 0, 1900},     {0, 0, 1550},          // 13 .. 16
      {0, 0, 1250},     {0, 0, 1030},     {0, 0, 810},      {0, 0, 590},           // 17 .. 20
      {0, 0, 370},      {0, 0, 150},      {0, 0, 60},       {0, 0, 30},            // 21 .. 24
      {0, 0, 20},       {0, 0, 20},       {0, 0, 40},       {0, 0, 60},            // 25 .. 28
      {0, 0, 100},      {0, 0, 120},      {0, 0, 120},                             // 29 .. 31
  };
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
  // The housing between them: a cage of crossing helices, 24 each way, hoops every 48 units, half a turn over its
  // length, closed by a toothed ring at each end.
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
      addSegment(mesh, {40 * pmath::cos(a), 40 * pmath::sin(a), z}, {112 * pmath::cos(a), 112 * pmath::sin(a), z});
    }
  }
  // Bearing stands under the two wheels.
  addStand(mesh, -60);
  addStand(mesh, kSecondWheel + 60);
  world.key = makeKeyFile(knotPath(places), knotPath(targets));
  return world;
}

}  // namespace marovel::forge
