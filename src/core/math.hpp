// math.hpp: the engine's vector and matrix records and their fourteen operations.
// Sums and products are formed in Extended, left to right, and rounded to float when stored.
// The operations are also reachable through two tables of function pointers that
// installMathOperations fills once at start-up; the plain functions below are what it installs.
#pragma once

#include <cstdint>

#include "core/extended.hpp"

namespace marovel::core {

// Four 32-bit floats; w is a spare lane carried along (cleared only by vectorZero, transformPoint).
struct Vector3 {
  float x, y, z, w;
};

// Twelve floats, row-major; the w column is the translation.
struct Matrix34 {
  float xx, xy, xz, xw;
  float yx, yy, yz, yw;
  float zx, zy, zz, zw;
};

// A projected vertex: x and y are offsets from the screen centre in 24.8 fixed point (y positive
// upward), z is the camera-space depth * 256 rounded down; spare is never written by the engine.
struct ProjectedVertex {
  std::int32_t x, y, z, spare;
};

static_assert(sizeof(Vector3) == 16);
static_assert(sizeof(Matrix34) == 48);
static_assert(sizeof(ProjectedVertex) == 16);

// r := a + b on x, y, z; r.w untouched.
void vectorAdd(Vector3& r, const Vector3& a, const Vector3& b);
// r := a - b on x, y, z; r.w untouched.
void vectorSub(Vector3& r, const Vector3& a, const Vector3& b);
// r := a * b component-wise on x, y, z; r.w untouched.
void vectorMul(Vector3& r, const Vector3& a, const Vector3& b);
// sqrt(x^2 + y^2 + z^2), unrounded.
Extended vectorLength(const Vector3& a);
// a.x*b.x + a.y*b.y + a.z*b.z, unrounded.
Extended vectorDot(const Vector3& a, const Vector3& b);
// r.x, r.y, r.z := a's with the sign bit flipped (no arithmetic: 0 becomes -0); r.w untouched.
void vectorNegate(Vector3& r, const Vector3& a);
// r.x, r.y, r.z := a.x, a.y, a.z; r.w untouched.
void vectorCopy(Vector3& r, const Vector3& a);
// r.x, r.y, r.z := x, y, z; r.w untouched.
void vectorSet(Vector3& r, float x, float y, float z);
// r.x, r.y, r.z, r.w := 0.
void vectorZero(Vector3& r);

// All twelve elements := 0.
void matrixZero(Matrix34& m);
// xx, yy, zz := 1, the rest 0.
void matrixIdentity(Matrix34& m);
// r := m.
void matrixCopy(Matrix34& r, const Matrix34& m);
// r := m, then r's w column := m applied to point v (first move by v, then apply m).
void matrixTranslate(Matrix34& r, const Matrix34& m, const Vector3& v);
// r.x, r.y, r.z := m applied to point p; r.w := 0. r may be p.
void transformPoint(Vector3& r, const Vector3& p, const Matrix34& m);

// The vector-operation table.
struct VectorOperations {
  void (*vectorAdd)(Vector3& r, const Vector3& a, const Vector3& b) = nullptr;
  void (*vectorSub)(Vector3& r, const Vector3& a, const Vector3& b) = nullptr;
  void (*vectorMul)(Vector3& r, const Vector3& a, const Vector3& b) = nullptr;
  Extended (*vectorLength)(const Vector3& a) = nullptr;
  Extended (*vectorDot)(const Vector3& a, const Vector3& b) = nullptr;
  void (*vectorNegate)(Vector3& r, const Vector3& a) = nullptr;
  void (*vectorCopy)(Vector3& r, const Vector3& a) = nullptr;
  void (*vectorSet)(Vector3& r, float x, float y, float z) = nullptr;
  void (*vectorZero)(Vector3& r) = nullptr;
};

// The matrix-operation table.
struct MatrixOperations {
  void (*matrixZero)(Matrix34& m) = nullptr;
  void (*matrixIdentity)(Matrix34& m) = nullptr;
  void (*matrixCopy)(Matrix34& r, const Matrix34& m) = nullptr;
  void (*matrixTranslate)(Matrix34& r, const Matrix34& m, const Vector3& v) = nullptr;
  void (*transformPoint)(Vector3& r, const Vector3& p, const Matrix34& m) = nullptr;
};

// The program's two tables; empty until installMathOperations runs, fixed afterwards.
extern VectorOperations vectorOperations;
extern MatrixOperations matrixOperations;

// Fills both tables with the plain implementations above.
void installMathOperations(VectorOperations& vectors, MatrixOperations& matrices);

// Fills the program's two tables (start-up, before any asset is loaded).
void installMathOperations();

}  // namespace marovel::core
