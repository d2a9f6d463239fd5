// morph_shapes.cpp: the seven morph shapes on their shared grid of 48 columns and 41 rings:
// sphere, horn torus, gear wheel, rounded cube, six-pointed star, twisted tower, fluted spindle.
#include <cmath>

#include "core/portable_math.hpp"
#include "kit/space.hpp"
#include "meshes.hpp"

namespace marovel::forge {

namespace pmath = core::pmath;

namespace {

struct Point3 {
  double x, y, z;
};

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

}  // namespace marovel::forge
