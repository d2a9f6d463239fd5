// meshes.cpp: the morph shapes, the small unused mesh and the emblem of the last scene.
#include "meshes.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/portable_math.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Point3 {
  double x, y, z;
};

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

void putFloat(std::vector<std::uint8_t>& out, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  put32(out, bits);
}

// Gear outline radius for a morph column: two tip columns and two root columns per tooth.
double gearColumnRadius(int column, double tip, double root) {
  const int k = column % 4;
  return (k == 1 || k == 2) ? tip : root;
}

// The point of a morph shape at column i (angle u) and ring parameter v (0 at the top pole,
// pi at the bottom pole). The y axis runs through the poles.
Point3 shapePoint(int shape, int column, double u, double v) {
  const double su = pmath::sin(u), cu = pmath::cos(u), sv = pmath::sin(v), cv = pmath::cos(v);
  switch (shape) {
    case 0: {  // sphere
      const double r = 100;
      return {r * sv * cu, r * cv, r * sv * su};
    }
    case 1: {  // horn torus: the tube circle passes through the centre
      const double r = 55, psi = 2 * v;
      const double rho = r - r * pmath::cos(psi), h = r * pmath::sin(psi);
      return {rho * cu, h, rho * su};
    }
    case 2: {  // gear wheel: top face, toothed rim, bottom face, with a raised hub
      const double rg = gearColumnRadius(column, 108, 90);
      const double t = v / kPi;
      const double face = 0.34, halfThick = 22;
      double rho, h;
      if (t < face) {
        const double f = t / face;
        rho = rg * f;
        h = halfThick + (f < 0.32 ? 10.0 : (f < 0.4 ? 10.0 * (0.4 - f) / 0.08 : 0.0));
      } else if (t > 1 - face) {
        const double f = (1 - t) / face;
        rho = rg * f;
        h = -halfThick - (f < 0.32 ? 10.0 : (f < 0.4 ? 10.0 * (0.4 - f) / 0.08 : 0.0));
      } else {
        rho = rg;
        h = halfThick - 2 * halfThick * (t - face) / (1 - 2 * face);
      }
      return {rho * cu, h, rho * su};
    }
    case 3: {  // rounded cube: a superellipsoid of exponent 6
      const double dx = sv * cu, dy = cv, dz = sv * su;
      const double n = pmath::pow(
          pmath::pow(std::fabs(dx), 6) + pmath::pow(std::fabs(dy), 6) + pmath::pow(std::fabs(dz), 6),
          1.0 / 6);
      const double r = 76 / n;
      return {r * dx, r * dy, r * dz};
    }
    case 4: {  // six-pointed star, a lens in profile
      double w = u * 6 / (2 * kPi);
      w -= std::floor(w);
      const double tri = 1 - 2 * std::fabs(w - 0.5);
      const double s = 46 + 62 * pmath::pow(tri, 1.6);
      return {s * sv * cu, 42 * cv, s * sv * su};
    }
    case 5: {  // twisted tower: a rounded square turning with height
      const double h = 96 * cv;
      const double turn = u - 0.0075 * h;
      const double c4 =
          pmath::pow(std::fabs(pmath::cos(turn)), 4) + pmath::pow(std::fabs(pmath::sin(turn)), 4);
      const double rsq = 56 / pmath::pow(c4, 0.25);
      const double rho = rsq * pmath::pow(sv, 0.3);
      return {rho * cu, h, rho * su};
    }
    default: {  // fluted spindle
      const double rho = 50 * pmath::pow(sv, 1.6) * (1 + 0.12 * pmath::cos(8 * u));
      return {rho * cu, 112 * cv, rho * su};
    }
  }
}

}  // namespace

std::int32_t MeshData::addVertex(float x, float y, float z) {
  vertices.push_back({x, y, z, 0.0f});
  return std::int32_t(vertices.size() - 1);
}

void MeshData::addPolygon(const std::vector<std::int32_t>& loop) {
  const std::size_t n = loop.size();
  if (n < 3) return;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    std::uint32_t flags = kDrawBC;
    if (i == 1) flags |= kDrawAB;
    if (i + 2 == n) flags |= kDrawCA;
    faces.push_back({loop[0], loop[i], loop[i + 1], flags});
  }
}

std::vector<std::uint8_t> serializeMesh(const MeshData& mesh) {
  std::vector<std::uint8_t> out;
  out.reserve(8 + 16 * (mesh.vertices.size() + mesh.faces.size()));
  put32(out, std::uint32_t(mesh.vertices.size()));
  put32(out, std::uint32_t(mesh.faces.size()));
  for (const MeshVertex& v : mesh.vertices) {
    putFloat(out, v.x);
    putFloat(out, v.y);
    putFloat(out, v.z);
    putFloat(out, v.w);
  }
  for (const MeshTriangle& f : mesh.faces) {
    put32(out, std::uint32_t(f.a));
    put32(out, std::uint32_t(f.b));
    put32(out, std::uint32_t(f.c));
    put32(out, f.flags);
  }
  return out;
}

MeshData makeMorphShape(int shape) {
  MeshData mesh;
  const int columns = kMorphColumns, rings = kMorphRings;
  auto at = [&](double u, double v, int column) {
    const Point3 p = shapePoint(shape, column, u, v);
    return mesh.addVertex(float(p.x), float(p.y), float(p.z));
  };
  const std::int32_t top = at(0, 0, 0);
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < columns; ++i) at(2 * kPi * i / columns, kPi * (j + 1) / (rings + 1), i);
  const std::int32_t bottom = at(0, kPi, 0);
  auto ring = [&](int j, int i) { return std::int32_t(1 + j * columns + (i % columns)); };

  // Seen from outside, the corners a, b, c of every face run clockwise on a y-down screen: the
  // face normal (b - a) x (c - a) points into the shape.
  for (int i = 0; i < columns; ++i) mesh.faces.push_back({top, ring(0, i), ring(0, i + 1), 0});
  for (int j = 0; j + 1 < rings; ++j)
    for (int i = 0; i < columns; ++i) {
      mesh.faces.push_back({ring(j, i), ring(j + 1, i + 1), ring(j, i + 1), 0});
      mesh.faces.push_back({ring(j, i), ring(j + 1, i), ring(j + 1, i + 1), 0});
    }
  for (int i = 0; i < columns; ++i)
    mesh.faces.push_back({bottom, ring(rings - 1, i + 1), ring(rings - 1, i), 0});
  return mesh;
}

MeshData makeSmallMesh() {
  MeshData mesh;
  const float r = 20;
  const std::int32_t px = mesh.addVertex(r, 0, 0), nx = mesh.addVertex(-r, 0, 0);
  const std::int32_t py = mesh.addVertex(0, r, 0), ny = mesh.addVertex(0, -r, 0);
  const std::int32_t pz = mesh.addVertex(0, 0, r), nz = mesh.addVertex(0, 0, -r);
  const std::uint32_t all = kDrawAB | kDrawBC | kDrawCA;
  const std::int32_t ring[4] = {px, pz, nx, nz};
  for (int i = 0; i < 4; ++i) {
    mesh.faces.push_back({py, ring[(i + 1) % 4], ring[i], all});
    mesh.faces.push_back({ny, ring[i], ring[(i + 1) % 4], all});
  }
  return mesh;
}

MeshData makeEmblem(float radius, float lift) {
  MeshData mesh;
  const double s = radius / 60.0;
  const double halfDepth = 5 * s;
  // Outlines in the x-z plane (facing the camera of the last scene, which looks along +y).
  std::vector<std::vector<std::pair<double, double>>> outlines;
  {
    std::vector<std::pair<double, double>> teeth;
    const int count = 16;
    for (int t = 0; t < count; ++t)
      for (int k = 0; k < 4; ++k) {
        const double fraction[4] = {0.0, 0.3, 0.55, 0.85};  // root, tip, tip, root
        const double a = 2 * kPi * (t + fraction[k]) / count;
        const double r = (k == 1 || k == 2) ? 60 * s : 52 * s;
        teeth.push_back({r * pmath::cos(a), r * pmath::sin(a)});
      }
    outlines.push_back(teeth);
    std::vector<std::pair<double, double>> inner;
    for (int k = 0; k < 32; ++k) {
      const double a = 2 * kPi * k / 32;
      inner.push_back({45 * s * pmath::cos(a), 45 * s * pmath::sin(a)});
    }
    outlines.push_back(inner);
  }
  for (int blade = 0; blade < 3; ++blade) {
    const double mid = kPi / 2 + blade * 2 * kPi / 3, half = kPi / 6;
    std::vector<std::pair<double, double>> loop;
    for (int k = 0; k <= 6; ++k) {
      const double a = mid - half + 2 * half * k / 6;
      loop.push_back({38 * s * pmath::cos(a), 38 * s * pmath::sin(a)});
    }
    for (int k = 2; k >= 0; --k) {
      const double a = mid - half + 2 * half * k / 2;
      loop.push_back({12 * s * pmath::cos(a), 12 * s * pmath::sin(a)});
    }
    outlines.push_back(loop);
  }
  {
    std::vector<std::pair<double, double>> disc;
    for (int k = 0; k < 12; ++k) {
      const double a = 2 * kPi * k / 12;
      disc.push_back({7 * s * pmath::cos(a), 7 * s * pmath::sin(a)});
    }
    outlines.push_back(disc);
  }
  // Each outline: front and back loops fanned from a centre vertex (outline edges as a-b), and
  // depth edges at every other corner.
  for (const auto& outline : outlines) {
    const std::size_t n = outline.size();
    double cx = 0, cz = 0;
    for (const auto& [x, z] : outline) {
      cx += x;
      cz += z;
    }
    cx /= double(n);
    cz /= double(n);
    std::int32_t first[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
      const double y = side ? halfDepth : -halfDepth;
      const std::int32_t centre = mesh.addVertex(float(cx), float(y), float(cz + lift));
      first[side] = std::int32_t(mesh.vertices.size());
      for (const auto& [x, z] : outline) mesh.addVertex(float(x), float(y), float(z + lift));
      for (std::size_t k = 0; k < n; ++k)
        mesh.faces.push_back(
            {first[side] + std::int32_t(k), first[side] + std::int32_t((k + 1) % n), centre, kDrawAB});
    }
    for (std::size_t k = 0; k < n; k += 2)
      mesh.faces.push_back({first[0] + std::int32_t(k), first[1] + std::int32_t(k),
                            first[1] + std::int32_t((k + 1) % n), kDrawAB});
  }
  return mesh;
}

}  // namespace marovel::forge
