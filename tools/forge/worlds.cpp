// worlds.cpp: the gear field and the machine tunnel with their camera paths.
#include "worlds.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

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
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 normalize(Vec3 a) { return a * (1.0 / std::sqrt(dot(a, a))); }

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

World makeMachineTunnel() {
  const Path centre = [](double s) {
    const double t = 2 * kPi * s / kLoop;
    return Vec3{500 * pmath::cos(t) + 40 * pmath::cos(3 * t), 60 * pmath::sin(2 * t),
                500 * pmath::sin(t) - 40 * pmath::sin(3 * t)};
  };
  const Path look = [centre](double s) { return centre(s + 0.5); };
  World world;
  MeshData& mesh = world.mesh;
  constexpr int kRings = 96, kSides = 16;
  std::vector<std::vector<std::int32_t>> rings(kRings);
  std::vector<Vec3> normals(kRings), binormals(kRings), centres(kRings);
  for (int i = 0; i < kRings; ++i) {
    const double s = kLoop * i / kRings;
    const Vec3 c = centre(s), t = normalize(tangent(centre, s));
    const Vec3 n = normalize(cross(Vec3{0, 1, 0}, t)), b = cross(t, n);
    centres[i] = c;
    normals[i] = n;
    binormals[i] = b;
    for (int k = 0; k < kSides; ++k) {
      const double a = 2 * kPi * k / kSides;
      const double r = k % 2 ? 48 : 56;
      const Vec3 p = c + n * (r * pmath::cos(a)) + b * (r * pmath::sin(a));
      rings[i].push_back(mesh.addVertex(float(p.x), float(p.y), float(p.z)));
    }
  }
  // The tube: one quad per side between neighbouring rings, the last ring joined to the first.
  for (int i = 0; i < kRings; ++i) {
    const auto& r0 = rings[i];
    const auto& r1 = rings[(i + 1) % kRings];
    for (int k = 0; k < kSides; ++k)
      mesh.addPolygon({r0[k], r0[(k + 1) % kSides], r1[(k + 1) % kSides], r1[k]});
  }
  // Gear frames around every fourth ring and gears on the walls.
  for (int i = 0; i < kRings; i += 4)
    addGearOutline(mesh, centres[i], normals[i], binormals[i], 74, 66, 20, i * 0.05);
  for (int i = 2; i < kRings; i += 6) {
    const double side = (i / 6) % 2 ? 1.0 : -1.0;
    const Vec3 t = normalize(tangent(centre, kLoop * i / kRings));
    const Vec3 hub = centres[i] + normals[i] * (side * 92);
    addGearOutline(mesh, hub, t, binormals[i], 30, 24, 10, i * 0.1);
    addCircle(mesh, hub, t, binormals[i], 8, 6);
  }
  world.key = makeKeyFile(centre, look);
  return world;
}

}  // namespace marovel::forge
