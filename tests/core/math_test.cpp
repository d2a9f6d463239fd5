// Vector and matrix operations and their tables.
#include "core/math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace marovel::core {
namespace {

// Compares bit patterns, so -0.0f and 0.0f differ, as do two NaNs with opposite signs.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The w components (9, 100) must not enter the results: 3-4-0 has length 5 and 1*4 + 2*-5 + 3*6 =
// 12.
TEST(VectorMath, LengthAndDot) {
  EXPECT_EQ(vectorLength(Vector3{0, 0, 0, 9}), 0.0L);
  EXPECT_EQ(vectorLength(Vector3{3, 4, 0, 9}), 5.0L);
  EXPECT_EQ(vectorDot(Vector3{1, 2, 3, 100}, Vector3{4, -5, 6, 100}), 12.0L);
  // Unrounded: 0.1f * 0.1f kept to 64 bits, not rounded to a float.
  const Extended expected = static_cast<Extended>(0.1f) * 0.1f;
  EXPECT_EQ(vectorDot(Vector3{0.1f, 0, 0, 0}, Vector3{0.1f, 0, 0, 0}), expected);
}

// The sign of zero is checked by bits because -0.0f == 0.0f; w keeps r's old 7, not the source's
// 3, and a NaN keeps being a NaN while its sign bit flips.
TEST(VectorMath, NegateFlipsOnlyTheSignBits) {
  Vector3 r{5, 5, 5, 7};
  vectorNegate(r, Vector3{0, 1, -2, 3});
  EXPECT_TRUE(sameBits(r.x, -0.0f));
  EXPECT_EQ(r.y, -1.0f);
  EXPECT_EQ(r.z, 2.0f);
  EXPECT_EQ(r.w, 7.0f);
  const float nan = std::nanf("");
  vectorNegate(r, Vector3{nan, 0, 0, 0});
  EXPECT_TRUE(std::isnan(r.x));
  EXPECT_TRUE(std::signbit(r.x) != std::signbit(nan));
}

// Each call writes into one of its own inputs: {5,7,9} - {1,2,3} = {4,5,6}, doubled to {8,10,12},
// then times {0.5,2,-1} gives {4,20,-12}; only vectorZero clears w.
TEST(VectorMath, ComponentOperationsLeaveWAndAllowAliasing) {
  Vector3 a{5, 7, 9, 42};
  vectorSub(a, a, Vector3{1, 2, 3, 0});
  EXPECT_EQ(a.x, 4.0f);
  EXPECT_EQ(a.y, 5.0f);
  EXPECT_EQ(a.z, 6.0f);
  EXPECT_EQ(a.w, 42.0f);
  vectorAdd(a, a, a);
  EXPECT_EQ(a.z, 12.0f);
  vectorMul(a, a, Vector3{0.5f, 2, -1, 0});
  EXPECT_EQ(a.x, 4.0f);
  EXPECT_EQ(a.y, 20.0f);
  EXPECT_EQ(a.z, -12.0f);
  EXPECT_EQ(a.w, 42.0f);
  vectorSet(a, 1, 2, 3);
  EXPECT_EQ(a.w, 42.0f);
  vectorZero(a);
  EXPECT_EQ(a.w, 0.0f);
}

TEST(MatrixMath, IdentityTransformSetsWToZero) {
  Matrix34 m;
  matrixIdentity(m);
  Vector3 r{};
  transformPoint(r, Vector3{1.5f, -2, 3, 77}, m);
  EXPECT_EQ(r.x, 1.5f);
  EXPECT_EQ(r.y, -2.0f);
  EXPECT_EQ(r.z, 3.0f);
  EXPECT_EQ(r.w, 0.0f);
  transformPoint(r, r, Matrix34{0, 1, 0, 10, 1, 0, 0, 20, 0, 0, 2, 30});  // r is also the point
  EXPECT_EQ(r.x, 8.0f);
  EXPECT_EQ(r.y, 21.5f);
  EXPECT_EQ(r.z, 36.0f);
}

// The translation goes through the matrix and adds to its last column: with (1,1,1), xw = 4 + 1 +
// 2 + 3 = 10, yw = 8 + 5 + 6 + 7 = 26, zw = 12 + 9 + 10 + 11 = 42, while xx stays 1; a zero
// translation leaves every bit equal.
TEST(MatrixMath, TranslateMovesFirstThenApplies) {
  const Matrix34 m{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  Matrix34 r;
  matrixTranslate(r, m, Vector3{0, 0, 0, 0});
  EXPECT_EQ(std::memcmp(&r, &m, sizeof m), 0);
  Matrix34 same = m;
  matrixTranslate(same, same, Vector3{1, 1, 1, 0});
  EXPECT_EQ(same.xw, 10.0f);
  EXPECT_EQ(same.yw, 26.0f);
  EXPECT_EQ(same.zw, 42.0f);
  EXPECT_EQ(same.xx, 1.0f);
  // Extended precision: 1e8 + 1 - 1e8 survives in the sum, not in float steps.
  matrixTranslate(r, Matrix34{1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Vector3{1e8f, 1, -1e8f, 0});
  EXPECT_EQ(r.xw, 1.0f);
  // matrixZero must clear a matrix whose contents were never set.
  Matrix34 z;
  matrixZero(z);
  Matrix34 c;
  matrixCopy(c, m);
  EXPECT_EQ(c.zw, 12.0f);
  EXPECT_EQ(z.xx, 0.0f);
}

// The two-argument form fills the tables it is given; the form without arguments fills the global
// vectorOperations and matrixOperations, which are then called through: (1,2,3) dotted with itself
// gives 1 + 4 + 9 = 14.
TEST(MathTables, InstallFillsEverySlot) {
  VectorOperations vectors;
  MatrixOperations matrices;
  installMathOperations(vectors, matrices);
  EXPECT_EQ(vectors.vectorSub, &vectorSub);
  EXPECT_EQ(vectors.vectorZero, &vectorZero);
  EXPECT_EQ(matrices.transformPoint, &transformPoint);
  EXPECT_EQ(matrices.matrixTranslate, &matrixTranslate);
  installMathOperations();
  EXPECT_EQ(vectorOperations.vectorLength, &vectorLength);
  EXPECT_EQ(matrixOperations.matrixZero, &matrixZero);
  Vector3 r{};
  vectorOperations.vectorSet(r, 1, 2, 3);
  EXPECT_EQ(vectorOperations.vectorDot(r, r), 14.0L);
}

}  // namespace
}  // namespace marovel::core
