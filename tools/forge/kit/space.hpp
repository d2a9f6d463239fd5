// space.hpp: points in the engine's space for the meshes and camera paths: a double-precision
// point (y up) with the sums and scalings they are built from, and pi in double precision.
#pragma once

namespace marovel::forge {

inline constexpr double kPi = 3.14159265358979323846;

// A point in engine coordinates (y up).
struct Vec3 {
  double x, y, z;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }

}  // namespace marovel::forge
