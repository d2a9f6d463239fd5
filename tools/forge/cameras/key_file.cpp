// key_file.cpp: the key file's layout (a path's control points from its values and tangents)
// and the curve through a path's knots.
#include <cmath>
#include <utility>

#include "camera_paths.hpp"
#include "kit/le_bytes.hpp"

namespace marovel::forge {

namespace {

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

}  // namespace

std::vector<std::uint8_t> makeKeyFile(const Path& position, const Path& target) {
  std::vector<std::uint8_t> out;
  out.reserve(2424);
  putTrack(out, position);
  putTrack(out, target);
  return out;
}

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

}  // namespace marovel::forge
