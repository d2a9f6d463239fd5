// math.cpp: the plain implementations of the vector and matrix operations, and the two tables.
#include "core/math.hpp"

#include <cmath>
#include <cstring>

namespace marovel::core {

// Both tables start with every pointer null (the default member initializers) until
// installMathOperations fills them.
VectorOperations vectorOperations;
MatrixOperations matrixOperations;

namespace {
using Ext = Extended;

// Toggles only bit 31 through memcpy rather than a pointer cast, so 0.0f becomes -0.0f and a NaN
// keeps its payload.
float flipSign(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  bits ^= 0x80000000u;
  std::memcpy(&value, &bits, sizeof bits);
  return value;
}
}  // namespace

void vectorAdd(Vector3& r, const Vector3& a, const Vector3& b) {
  // b.x is widened to Extended, the sum is formed in Extended, and the only rounding to float
  // happens at the store.
  r.x = static_cast<float>(Ext{a.x} + b.x);
  r.y = static_cast<float>(Ext{a.y} + b.y);
  r.z = static_cast<float>(Ext{a.z} + b.z);
}

void vectorSub(Vector3& r, const Vector3& a, const Vector3& b) {
  r.x = static_cast<float>(Ext{a.x} - b.x);
  r.y = static_cast<float>(Ext{a.y} - b.y);
  r.z = static_cast<float>(Ext{a.z} - b.z);
}

void vectorMul(Vector3& r, const Vector3& a, const Vector3& b) {
  r.x = static_cast<float>(Ext{a.x} * b.x);
  r.y = static_cast<float>(Ext{a.y} * b.y);
  r.z = static_cast<float>(Ext{a.z} * b.z);
}

Extended vectorLength(const Vector3& a) {
  // The three squares are summed left to right in Extended and the square root is taken there too;
  // nothing is rounded to float.
  return extmath::sqrt(Ext{a.x} * a.x + Ext{a.y} * a.y + Ext{a.z} * a.z);
}

Extended vectorDot(const Vector3& a, const Vector3& b) {
  return Ext{a.x} * b.x + Ext{a.y} * b.y + Ext{a.z} * b.z;
}

void vectorNegate(Vector3& r, const Vector3& a) {
  r.x = flipSign(a.x);
  r.y = flipSign(a.y);
  r.z = flipSign(a.z);
}

void vectorCopy(Vector3& r, const Vector3& a) {
  r.x = a.x;
  r.y = a.y;
  r.z = a.z;
}

void vectorSet(Vector3& r, float x, float y, float z) {
  r.x = x;
  r.y = y;
  r.z = z;
}

// Unlike the other vector setters, this one also clears w.
void vectorZero(Vector3& r) { r = Vector3{0.0f, 0.0f, 0.0f, 0.0f}; }

// Value-initialising Matrix34 sets all twelve floats to 0.
void matrixZero(Matrix34& m) { m = Matrix34{}; }

void matrixIdentity(Matrix34& m) {
  // Clears everything first, so the off-diagonal entries and the w column end up 0.
  m = Matrix34{};
  m.xx = m.yy = m.zz = 1.0f;
}

void matrixCopy(Matrix34& r, const Matrix34& m) { r = m; }

void matrixTranslate(Matrix34& r, const Matrix34& m, const Vector3& v) {
  // Working from a copy lets r alias m: every sum below reads source, never the partly written r.
  const Matrix34 source = m;  // r may be m
  const Vector3 by = v;       // v may lie inside r's storage only in theory; read it first
  r = source;
  // With m the identity, xw = 0 and v = (2, 3, 4): xw = 1*2 + 0*3 + 0*4 + 0 = 2.
  r.xw =
      static_cast<float>(Ext{source.xx} * by.x + Ext{source.xy} * by.y + Ext{source.xz} * by.z + source.xw);
  r.yw =
      static_cast<float>(Ext{source.yx} * by.x + Ext{source.yy} * by.y + Ext{source.yz} * by.z + source.yw);
  r.zw =
      static_cast<float>(Ext{source.zx} * by.x + Ext{source.zy} * by.y + Ext{source.zz} * by.z + source.zw);
}

void transformPoint(Vector3& r, const Vector3& p, const Matrix34& m) {
  // The result is built in scratch and stored at the end, so r may be p without r.x overwriting
  // p.x before y and z read it.
  Vector3 scratch;
  scratch.x = static_cast<float>(Ext{m.xx} * p.x + Ext{m.xy} * p.y + Ext{m.xz} * p.z + m.xw);
  scratch.y = static_cast<float>(Ext{m.yx} * p.x + Ext{m.yy} * p.y + Ext{m.yz} * p.z + m.yw);
  scratch.z = static_cast<float>(Ext{m.zx} * p.x + Ext{m.zy} * p.y + Ext{m.zz} * p.z + m.zw);
  scratch.w = 0.0f;
  r = scratch;
}

// Filling caller-supplied tables lets a test build its own pair without touching the program's
// globals.
void installMathOperations(VectorOperations& vectors, MatrixOperations& matrices) {
  vectors.vectorAdd = &vectorAdd;
  vectors.vectorSub = &vectorSub;
  vectors.vectorMul = &vectorMul;
  vectors.vectorLength = &vectorLength;
  vectors.vectorDot = &vectorDot;
  vectors.vectorNegate = &vectorNegate;
  vectors.vectorCopy = &vectorCopy;
  vectors.vectorSet = &vectorSet;
  vectors.vectorZero = &vectorZero;
  matrices.matrixZero = &matrixZero;
  matrices.matrixIdentity = &matrixIdentity;
  matrices.matrixCopy = &matrixCopy;
  matrices.matrixTranslate = &matrixTranslate;
  matrices.transformPoint = &transformPoint;
}

// The program's globals are filled with the same plain functions.
void installMathOperations() { installMathOperations(vectorOperations, matrixOperations); }

}  // namespace marovel::core
