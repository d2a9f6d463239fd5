// camera.cpp: the view matrix and projection scales of a camera, and the projection of meshes.
#include "engine3d/camera.hpp"

#include <algorithm>
#include <cmath>

#include "core/exact.hpp"
#include "core/simd.hpp"

namespace marovel::engine3d {

namespace {
using Ext = core::Extended;

constexpr Ext kHalfWidth = 320.0L;
constexpr Ext kHalfHeight = 180.0L;
constexpr Ext kAspect = 1.778L;
constexpr Ext kNearPlane = 1.0L;
constexpr Ext kSubpixel = 256.0L;  // 24.8 fixed point

// vertexCount, but never more than the arrays hold (a hand-built mesh may disagree with itself).
std::int32_t projectableCount(const assets::Mesh& mesh) {
  std::size_t count = mesh.vertexCount > 0 ? static_cast<std::size_t>(mesh.vertexCount) : 0;
  count = std::min({count, mesh.vertices.size(), mesh.cameraVertices.size(), mesh.projectedVertices.size()});
  return static_cast<std::int32_t>(count);
}
}  // namespace

void computeCamera(Camera& camera) {
  const Ext pi = core::kPi;
  core::Matrix34 rotation;
  core::matrixOperations.matrixZero(rotation);
  core::Vector3 negated{};
  core::vectorOperations.vectorNegate(negated, camera.position);
  core::Vector3 direction{};
  core::vectorOperations.vectorSub(direction, camera.target, camera.position);
  camera.distance = static_cast<float>(core::vectorOperations.vectorLength(direction));

  const Ext halfAngleTangent = core::extmath::tan(Ext{camera.fieldOfView} / 360 * pi);
  camera.scaleX = kHalfWidth / halfAngleTangent;
  camera.scaleY = kHalfHeight / halfAngleTangent * kAspect;

  const Ext yaw = -core::extmath::atan2(Ext{direction.x}, Ext{direction.z});
  // With the target on the position there is no viewing direction (0 / 0): look level instead of
  // failing, so such a camera keeps yaw 0 and pitch 0 and only the roll applies.
  const Ext ratio = Ext{direction.y} / camera.distance;
  const Ext pitch = (ratio >= -1 && ratio <= 1) ? core::extmath::asin(ratio) : Ext{0};
  const Ext r = -Ext{camera.roll} * pi / 180;

  const Ext sy = core::extmath::sin(yaw), cy = core::extmath::cos(yaw);
  const Ext sp = core::extmath::sin(pitch), cp = core::extmath::cos(pitch);
  const Ext sr = core::extmath::sin(r), cr = core::extmath::cos(r);
  rotation.xx = static_cast<float>(sy * sp * sr + cy * cr);
  rotation.xy = static_cast<float>(cp * sr);
  rotation.xz = static_cast<float>(sy * cr - cy * sp * sr);
  rotation.yx = static_cast<float>(sy * sp * cr - cy * sr);
  rotation.yy = static_cast<float>(cp * cr);
  rotation.yz = static_cast<float>(-cy * sp * cr - sy * sr);
  rotation.zx = static_cast<float>(-sy * cp);
  rotation.zy = static_cast<float>(sp);
  rotation.zz = static_cast<float>(cy * cp);
  core::matrixOperations.matrixTranslate(camera.viewMatrix, rotation, negated);
}

// For every vertex: camera space, then (in front of z = 1 only) floor(c * 256 * scale / cz).
void projectMeshReference(assets::Mesh& mesh, const Camera& camera) {
  const core::Vector3* vertices = mesh.vertices.data();
  core::Vector3* cameraVertices = mesh.cameraVertices.data();
  core::ProjectedVertex* projected = mesh.projectedVertices.data();
  const Ext scaleX = camera.scaleX;
  const Ext scaleY = camera.scaleY;
  const std::int32_t count = projectableCount(mesh);
  for (std::int32_t i = 0; i < count; ++i) {
    core::Vector3& c = cameraVertices[i];
    core::matrixOperations.transformPoint(c, vertices[i], camera.viewMatrix);
    if (Ext{c.z} > kNearPlane) {
      projected[i].x = core::floorToInt(Ext{c.x} * kSubpixel * scaleX / c.z);
      projected[i].y = core::floorToInt(Ext{c.y} * kSubpixel * scaleY / c.z);
      projected[i].z = core::floorToInt(Ext{c.z} * kSubpixel);
    }
  }
}

namespace {

// The extended projection of one vertex: the reference, and the fast path's fallback.
inline void projectVertexReference(const core::Vector3& vertex, core::Vector3& c,
                                   core::ProjectedVertex& projected, const core::Matrix34& m, Ext scaleX,
                                   Ext scaleY) {
  core::matrixOperations.transformPoint(c, vertex, m);
  if (Ext{c.z} > kNearPlane) {
    projected.x = core::floorToInt(Ext{c.x} * kSubpixel * scaleX / c.z);
    projected.y = core::floorToInt(Ext{c.y} * kSubpixel * scaleY / c.z);
    projected.z = core::floorToInt(Ext{c.z} * kSubpixel);
  }
}

// The double form of one row of the matrix applied to a point, rounded to float, when that float
// is provably the one the extended form gives. Products of two floats are exact in double and
// in extended precision; the three sums of each form stay within 3 roundings of the exact sum, so the
// two results differ by less than 2^-51 * M (M = the sum of the terms' magnitudes). When every
// value within 2^-50 * M of the double sum rounds to the same float, the extended sum does
// too (rounding is monotone). NaN and infinities never pass the test.
//
// Near a tie that test fails, and a mesh on a whole-number grid meets ties often: its products
// have few significant bits, so their exact sum is often exactly halfway between two floats, or
// off it only by a term far smaller than the margin (a coordinate like 1e-14 where 0 was meant).
// settleNearTie decides those without extended precision.
inline bool settleNearTie(double ta, double tb, double tc, double w, float& out);

inline bool rowToFloat(double a, double b, double c, double w, double px, double py, double pz, float& out) {
  const double ta = a * px, tb = b * py, tc = c * pz;
  const double sum = ta + tb + tc + w;
  const double margin = (std::fabs(ta) + std::fabs(tb) + std::fabs(tc) + std::fabs(w)) * 0x1p-50;
  const float low = static_cast<float>(sum - margin);
  const float high = static_cast<float>(sum + margin);
  out = low;
  // Compared as bits, so -0 and +0 (a sum that might round either way) count as different.
  if (__builtin_bit_cast(std::uint32_t, low) == __builtin_bit_cast(std::uint32_t, high)) return true;
  return settleNearTie(ta, tb, tc, w, out);
}

// a + b rounded, and in error the rounding's error a + b - s exactly (Knuth's two-sum; round to
// nearest, no overflow).
inline double twoSum(double a, double b, double& error) {
  const double s = a + b;
  const double bPart = s - a;
  error = (a - (s - bPart)) + (b - bPart);
  return s;
}

// The float of ((ta + tb) + tc) + w as the extended form rounds it, for terms that are products of
// floats (exact in double and in extended precision), decided from the exact sum: two-sum gives it
// as s + e1 + e2 + e3 (s the double sum). With no rounding error at all (every e zero), each
// partial sum of the extended form, which adds in the same order, is that same number (it fits
// double's 53 bits, so extended's 64), and the float is s rounded to nearest, ties to even; a zero
// sum is left to the extended form (its sign). Otherwise the extended sum lies within
// 3 * 2^-64 * M of the exact one (three roundings of partial sums at most M = the sum of the terms'
// magnitudes), and the computed e1 + e2 + e3 within 2^-100 * M of its exact value, so with
// slack = 2^-61 * M the extended sum lies strictly between s + (e - slack) and s + (e + slack). The
// float f nearest |s| is the answer when that whole interval lies strictly between the midpoints
// from f to its neighbours: those midpoints are exact doubles, their differences from |s| are exact
// (Sterbenz: |s| is far above 2^-149 and within a factor 2 of both), and the two comparisons err by
// less than 2^-100 * M. Magnitudes outside 2^-100 .. 2^127 (and NaN, infinities) are left to the
// extended form.
inline bool settleNearTie(double ta, double tb, double tc, double w, float& out) {
  const double magnitude = std::fabs(ta) + std::fabs(tb) + std::fabs(tc) + std::fabs(w);
  if (!(magnitude < 0x1p127)) return false;
  double e1, e2, e3;
  const double s = twoSum(twoSum(twoSum(ta, tb, e1), tc, e2), w, e3);
  if (e1 == 0 && e2 == 0 && e3 == 0) {
    if (s == 0) return false;
    out = static_cast<float>(s);
    return true;
  }
  const double size = std::fabs(s);
  if (!(size >= 0x1p-100)) return false;
  const double error = s < 0 ? -((e1 + e2) + e3) : (e1 + e2) + e3;  // mirrored with s to |s|
  const double slack = magnitude * 0x1p-61;
  const float f = static_cast<float>(size);
  const std::uint32_t bits = __builtin_bit_cast(std::uint32_t, f);
  if (bits >= 0x7F7FFFFFu) return false;  // the largest float or beyond: no finite neighbour above
  const double below = (static_cast<double>(f) + __builtin_bit_cast(float, bits - 1)) * 0.5;
  const double above = (static_cast<double>(f) + __builtin_bit_cast(float, bits + 1)) * 0.5;
  if (!(error + slack < above - size && error - slack > below - size)) return false;
  out = s < 0 ? -f : f;
  return true;
}

// floor(q) as int32 with floorToInt's out-of-range rule, when every value within 2^-49 * |q| of
// q has the same floor. The double quotient is within 3 roundings (2^-53 each) of the exact one
// and the extended quotient within 2 (2^-64 each), so they differ by less than 2^-51 * |q|.
inline bool floorFast(double q, std::int32_t& out) {
  const double margin = std::fabs(q) * 0x1p-49;
  const double low = q - margin;
  const double high = q + margin;
  // Whole-number range where truncation through int64 is exact; NaN fails the test too.
  if (!(low > -4.0e9 && high < 4.0e9)) return false;
  auto floorOf = [](double v) {
    const std::int64_t t = static_cast<std::int64_t>(v);
    return static_cast<double>(t) > v ? t - 1 : t;
  };
  const std::int64_t fl = floorOf(low);
  if (fl != floorOf(high)) return false;
  out = (fl >= INT32_MIN && fl <= INT32_MAX) ? static_cast<std::int32_t>(fl) : core::kIntegerIndefinite;
  return true;
}

// The double form of vertices first .. count - 1 (see projectMeshDouble).
void projectVerticesDouble(assets::Mesh& mesh, const Camera& camera, std::int32_t first, std::int32_t count) {
  const core::Vector3* vertices = mesh.vertices.data();
  core::Vector3* cameraVertices = mesh.cameraVertices.data();
  core::ProjectedVertex* projected = mesh.projectedVertices.data();
  const core::Matrix34& m = camera.viewMatrix;
  const Ext scaleXExt = camera.scaleX;
  const Ext scaleYExt = camera.scaleY;
  const double scaleX = static_cast<double>(scaleXExt) * 256.0;  // 256 * scale: exact (a power of 2)
  const double scaleY = static_cast<double>(scaleYExt) * 256.0;
  // The matrix in locals: the stores into cameraVertices could otherwise alias it.
  const double xx = m.xx, xy = m.xy, xz = m.xz, xw = m.xw;
  const double yx = m.yx, yy = m.yy, yz = m.yz, yw = m.yw;
  const double zx = m.zx, zy = m.zy, zz = m.zz, zw = m.zw;
  for (std::int32_t i = first; i < count; ++i) {
    const core::Vector3& v = vertices[i];
    const double px = v.x, py = v.y, pz = v.z;
    float cx, cy, cz;
    if (!rowToFloat(xx, xy, xz, xw, px, py, pz, cx) || !rowToFloat(yx, yy, yz, yw, px, py, pz, cy) ||
        !rowToFloat(zx, zy, zz, zw, px, py, pz, cz)) {
      projectVertexReference(v, cameraVertices[i], projected[i], m, scaleXExt, scaleYExt);
      continue;
    }
    cameraVertices[i] = core::Vector3{cx, cy, cz, 0.0f};
    if (!(cz > 1.0f)) continue;
    // cx * 256 * scale is rounded once here, where the extended form rounds (cx * 256) * scale
    // once; 256 * scale in double is the double scale times a power of two, so no extra rounding.
    std::int32_t x, y;
    if (!floorFast(static_cast<double>(cx) * scaleX / cz, x) ||
        !floorFast(static_cast<double>(cy) * scaleY / cz, y)) {
      projectVertexReference(v, cameraVertices[i], projected[i], m, scaleXExt, scaleYExt);
      continue;
    }
    projected[i].x = x;
    projected[i].y = y;
    // cz * 256 is exact and above 256 here, so its floor is its truncation.
    const double depth = static_cast<double>(cz) * 256.0;
    projected[i].z = depth <= 2147483647.0 ? static_cast<std::int32_t>(depth) : core::kIntegerIndefinite;
  }
}

#if defined(MAROVEL_SIMD_SSE2)
// rowToFloat for two points (one per 64-bit lane): the same products and sums in the same order and
// the same two roundings to float (lanes 0 and 1 of the result), around a margin at least as wide.
// rowToFloat's margin is 2^-50 * M with M = |a px| + |b py| + |c pz| + |w| (products of floats, so
// exact); here it is size * bound + rest, with size = |px| + |py| + |pz| for the point,
// bound = 2^-50 * max(|a|, |b|, |c|) and rest = 2^-50 * |w| for the row. Exactly,
// size * bound + rest >= 2^-50 * M; the three roundings of the computed margin (and the four of
// rowToFloat's) take off less than 2^-51 relative, far inside the factor of 2 between the margin
// and the 2^-51 * M that the double and extended sums can differ by. So whatever this form
// accepts, its float is the extended one. ok loses lanes 0 and 1 where the two roundings differ
// (compared as bits).
inline __m128 rowToFloat2(__m128d a, __m128d b, __m128d c, __m128d w, __m128d bound, __m128d rest, __m128d px,
                          __m128d py, __m128d pz, __m128d size, __m128i& ok) {
  const __m128d ta = _mm_mul_pd(a, px), tb = _mm_mul_pd(b, py), tc = _mm_mul_pd(c, pz);
  const __m128d sum = _mm_add_pd(_mm_add_pd(_mm_add_pd(ta, tb), tc), w);
  const __m128d margin = _mm_add_pd(_mm_mul_pd(size, bound), rest);
  const __m128 low = _mm_cvtpd_ps(_mm_sub_pd(sum, margin));
  const __m128 high = _mm_cvtpd_ps(_mm_add_pd(sum, margin));
  ok = _mm_and_si128(ok, _mm_cmpeq_epi32(_mm_castps_si128(low), _mm_castps_si128(high)));
  return low;
}

// A row's bound and rest for rowToFloat2: 2^-50 * max(|a|, |b|, |c|) and 2^-50 * |w| (exact: a
// power of two times a float's value, far above double's smallest normal).
inline __m128d rowBound(float a, float b, float c) {
  return _mm_set1_pd(std::max({std::fabs(static_cast<double>(a)), std::fabs(static_cast<double>(b)),
                               std::fabs(static_cast<double>(c))}) *
                     0x1p-50);
}
inline __m128d rowRest(float w) { return _mm_set1_pd(std::fabs(static_cast<double>(w)) * 0x1p-50); }

// 2^52 + 2^51: added to a double below 2^51 in magnitude, it leaves that number rounded to a whole
// one in the low bits of the sum (its low 32 bits the whole number's two's complement, for
// whole numbers of 32 bits).
constexpr double kWholeShift = 0x1.8p52;

// floor(v) per lane for |v| < 2^51, in double: rounded to nearest through kWholeShift, less one
// where that went up. Other lanes give a meaningless value that the callers mask out.
inline __m128d floorSse2(__m128d v) {
  const __m128d shift = _mm_set1_pd(kWholeShift);
  const __m128d rounded = _mm_sub_pd(_mm_add_pd(v, shift), shift);
  return _mm_sub_pd(rounded, _mm_and_pd(_mm_cmpgt_pd(rounded, v), _mm_set1_pd(1.0)));
}

// The whole numbers of two doubles that hold 32-bit whole numbers, in lanes 0 and 1.
inline __m128i wholeToInt32(__m128d whole) {
  const __m128i bits = _mm_castpd_si128(_mm_add_pd(whole, _mm_set1_pd(kWholeShift)));
  return _mm_shuffle_epi32(bits, _MM_SHUFFLE(3, 3, 2, 0));
}

// The 64-bit lane masks of m narrowed to lanes 0 and 1.
inline __m128i narrowMask(__m128d m) {
  return _mm_shuffle_epi32(_mm_castpd_si128(m), _MM_SHUFFLE(3, 3, 2, 0));
}

// floorFast of two quotients (lanes 0 and 1): the floors where every value within the margin has
// the same one and that floor is a 32-bit number; ok loses the other lanes (the double form
// decides those one at a time). One range test stands for floorFast's two: with equal floors,
// floor(low) >= -2^31 exactly when low >= -2^31, and floor(high) <= 2^31 - 1 exactly when
// high < 2^31 (NaN fails both), well within floorSse2's range.
inline __m128i floorFast2(__m128d q, __m128i& ok) {
  const __m128d margin = _mm_mul_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), q), _mm_set1_pd(0x1p-49));
  const __m128d low = _mm_sub_pd(q, margin);
  const __m128d high = _mm_add_pd(q, margin);
  const __m128d fits = _mm_and_pd(_mm_cmpge_pd(low, _mm_set1_pd(-2147483648.0)),
                                  _mm_cmplt_pd(high, _mm_set1_pd(2147483648.0)));
  const __m128d floorLow = floorSse2(low);
  const __m128d same = _mm_and_pd(fits, _mm_cmpeq_pd(floorLow, floorSse2(high)));
  ok = _mm_and_si128(ok, narrowMask(same));
  return wholeToInt32(_mm_and_pd(floorLow, same));
}

// The double form two vertices at a time (one per 64-bit lane, as wasm SIMD128 holds them), lane
// for lane the same arithmetic as projectVerticesDouble, from vertex first on. Stops at the first
// pair with a lane that form would decide alone (or hand to extended precision), or at a last
// single vertex; returns where it stopped.
std::int32_t projectVerticesSse2(assets::Mesh& mesh, const Camera& camera, std::int32_t first,
                                 std::int32_t count) {
  const float* vertices = &mesh.vertices.data()->x;
  float* cameraVertices = &mesh.cameraVertices.data()->x;
  core::ProjectedVertex* projected = mesh.projectedVertices.data();
  const core::Matrix34& m = camera.viewMatrix;
  const __m128d scaleX = _mm_set1_pd(static_cast<double>(camera.scaleX) * 256.0);
  const __m128d scaleY = _mm_set1_pd(static_cast<double>(camera.scaleY) * 256.0);
  const __m128d xx = _mm_set1_pd(m.xx), xy = _mm_set1_pd(m.xy), xz = _mm_set1_pd(m.xz),
                xw = _mm_set1_pd(m.xw);
  const __m128d yx = _mm_set1_pd(m.yx), yy = _mm_set1_pd(m.yy), yz = _mm_set1_pd(m.yz),
                yw = _mm_set1_pd(m.yw);
  const __m128d zx = _mm_set1_pd(m.zx), zy = _mm_set1_pd(m.zy), zz = _mm_set1_pd(m.zz),
                zw = _mm_set1_pd(m.zw);
  const __m128d xBound = rowBound(m.xx, m.xy, m.xz), xRest = rowRest(m.xw);
  const __m128d yBound = rowBound(m.yx, m.yy, m.yz), yRest = rowRest(m.yw);
  const __m128d zBound = rowBound(m.zx, m.zy, m.zz), zRest = rowRest(m.zw);
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128i all = _mm_set1_epi32(-1);
  std::int32_t i = first;
  for (; i + 2 <= count; i += 2) {
    const __m128 p0 = _mm_loadu_ps(vertices + 4 * i), p1 = _mm_loadu_ps(vertices + 4 * i + 4);
    const __m128 xyPairs = _mm_unpacklo_ps(p0, p1);  // x0 x1 y0 y1
    const __m128d px = _mm_cvtps_pd(xyPairs);
    const __m128d py = _mm_cvtps_pd(_mm_movehl_ps(xyPairs, xyPairs));
    const __m128d pz = _mm_cvtps_pd(_mm_unpackhi_ps(p0, p1));
    const __m128d size =
        _mm_add_pd(_mm_add_pd(_mm_andnot_pd(sign, px), _mm_andnot_pd(sign, py)), _mm_andnot_pd(sign, pz));
    __m128i ok = all;
    const __m128 cx = rowToFloat2(xx, xy, xz, xw, xBound, xRest, px, py, pz, size, ok);
    const __m128 cy = rowToFloat2(yx, yy, yz, yw, yBound, yRest, px, py, pz, size, ok);
    const __m128 cz = rowToFloat2(zx, zy, zz, zw, zBound, zRest, px, py, pz, size, ok);
    const __m128i front = _mm_castps_si128(_mm_cmpgt_ps(cz, one));
    const __m128 xyRows = _mm_unpacklo_ps(cx, cy);               // cx0 cy0 cx1 cy1
    const __m128 zRows = _mm_unpacklo_ps(cz, _mm_setzero_ps());  // cz0 0 cz1 0
    const int inFront = _mm_movemask_ps(_mm_castsi128_ps(front)) & 3;
    if (inFront == 0) {
      // Both behind the near plane: only their camera-space values are written.
      if ((_mm_movemask_ps(_mm_castsi128_ps(ok)) & 3) != 3) break;
      _mm_storeu_ps(cameraVertices + 4 * i, _mm_movelh_ps(xyRows, zRows));
      _mm_storeu_ps(cameraVertices + 4 * i + 4, _mm_movehl_ps(zRows, xyRows));
      continue;
    }
    const __m128d czd = _mm_cvtps_pd(cz);
    __m128i floorOk = all;
    const __m128i x = floorFast2(_mm_div_pd(_mm_mul_pd(_mm_cvtps_pd(cx), scaleX), czd), floorOk);
    const __m128i y = floorFast2(_mm_div_pd(_mm_mul_pd(_mm_cvtps_pd(cy), scaleY), czd), floorOk);
    // cz * 256 is exact and above 256 in front, so its floor is its truncation; from 2^31 on (and
    // for an infinite cz) it is the integer indefinite, as in the double form.
    const __m128d depth = _mm_mul_pd(czd, _mm_set1_pd(256.0));
    const __m128d depthFits = _mm_cmple_pd(depth, _mm_set1_pd(2147483647.0));
    const __m128i z = _mm_or_si128(
        _mm_and_si128(narrowMask(depthFits), wholeToInt32(_mm_and_pd(floorSse2(depth), depthFits))),
        _mm_andnot_si128(narrowMask(depthFits), _mm_set1_epi32(core::kIntegerIndefinite)));
    // Every camera-space value decided, and every floor decided where the vertex is in front (the
    // others keep their projected values): the pair is written at once.
    const __m128i decided = _mm_and_si128(ok, _mm_or_si128(floorOk, _mm_xor_si128(front, all)));
    if ((_mm_movemask_ps(_mm_castsi128_ps(decided)) & 3) != 3) break;
    _mm_storeu_ps(cameraVertices + 4 * i, _mm_movelh_ps(xyRows, zRows));
    _mm_storeu_ps(cameraVertices + 4 * i + 4, _mm_movehl_ps(zRows, xyRows));
    alignas(16) std::int32_t xs[4], ys[4], zs[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(xs), x);
    _mm_store_si128(reinterpret_cast<__m128i*>(ys), y);
    _mm_store_si128(reinterpret_cast<__m128i*>(zs), z);
    for (int k = 0; k < 2; ++k) {
      if ((inFront >> k & 1) == 0) continue;
      projected[i + k].x = xs[k];
      projected[i + k].y = ys[k];
      projected[i + k].z = zs[k];
    }
  }
  return i;
}
#endif

#if defined(MAROVEL_SIMD_AVX2)
// One row of the matrix applied to four points, as rowToFloat does it lane by lane: the same
// products and sums in the same order, the same margin, the same two roundings to float. ok gets
// the lanes whose two roundings agree (compared as bits).
[[gnu::target("avx2"), gnu::always_inline]] inline __m128 rowToFloat4(__m256d a, __m256d b, __m256d c,
                                                                      __m256d w, __m256d px, __m256d py,
                                                                      __m256d pz, __m128i& ok) {
  const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
  const __m256d ta = _mm256_mul_pd(a, px), tb = _mm256_mul_pd(b, py), tc = _mm256_mul_pd(c, pz);
  const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(ta, tb), tc), w);
  const __m256d size =
      _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_and_pd(ta, absMask), _mm256_and_pd(tb, absMask)),
                                  _mm256_and_pd(tc, absMask)),
                    _mm256_and_pd(w, absMask));
  const __m256d margin = _mm256_mul_pd(size, _mm256_set1_pd(0x1p-50));
  const __m128 low = _mm256_cvtpd_ps(_mm256_sub_pd(sum, margin));
  const __m128 high = _mm256_cvtpd_ps(_mm256_add_pd(sum, margin));
  ok = _mm_and_si128(ok, _mm_cmpeq_epi32(_mm_castps_si128(low), _mm_castps_si128(high)));
  return low;
}

// floorFast of four quotients: the floors where every value within the margin has the same one
// (out-of-range floors give the integer indefinite, as the conversion does), and in ok the lanes
// where that holds.
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i floorFast4(__m256d q, __m128i& ok) {
  const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
  const __m256d margin = _mm256_mul_pd(_mm256_and_pd(q, absMask), _mm256_set1_pd(0x1p-49));
  const __m256d low = _mm256_sub_pd(q, margin);
  const __m256d high = _mm256_add_pd(q, margin);
  const __m256d floorLow = _mm256_floor_pd(low);
  const __m256d inRange = _mm256_and_pd(_mm256_cmp_pd(low, _mm256_set1_pd(-4.0e9), _CMP_GT_OQ),
                                        _mm256_cmp_pd(high, _mm256_set1_pd(4.0e9), _CMP_LT_OQ));
  const __m256d same = _mm256_and_pd(inRange, _mm256_cmp_pd(floorLow, _mm256_floor_pd(high), _CMP_EQ_OQ));
  // The 64-bit lane masks narrowed to 32 bits: the low halves of each lane, in order.
  const __m256i narrow =
      _mm256_permutevar8x32_epi32(_mm256_castpd_si256(same), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
  ok = _mm_and_si128(ok, _mm256_castsi256_si128(narrow));
  return _mm256_cvttpd_epi32(floorLow);
}

// The double form four vertices at a time, lane for lane the same arithmetic as
// projectVerticesDouble, from vertex first on. Stops at the first group of four with a lane that
// form would hand to extended precision, or that lies behind the near plane, or at the last group short
// of four; returns where it stopped.
[[gnu::target("avx2")]] std::int32_t projectVerticesAvx2(assets::Mesh& mesh, const Camera& camera,
                                                         std::int32_t first, std::int32_t count) {
  const float* vertices = &mesh.vertices.data()->x;
  float* cameraVertices = &mesh.cameraVertices.data()->x;
  auto* projected = reinterpret_cast<__m128i*>(mesh.projectedVertices.data());
  const core::Matrix34& m = camera.viewMatrix;
  const __m256d scaleX = _mm256_set1_pd(static_cast<double>(camera.scaleX) * 256.0);
  const __m256d scaleY = _mm256_set1_pd(static_cast<double>(camera.scaleY) * 256.0);
  const __m256d xx = _mm256_set1_pd(m.xx), xy = _mm256_set1_pd(m.xy), xz = _mm256_set1_pd(m.xz),
                xw = _mm256_set1_pd(m.xw);
  const __m256d yx = _mm256_set1_pd(m.yx), yy = _mm256_set1_pd(m.yy), yz = _mm256_set1_pd(m.yz),
                yw = _mm256_set1_pd(m.yw);
  const __m256d zx = _mm256_set1_pd(m.zx), zy = _mm256_set1_pd(m.zy), zz = _mm256_set1_pd(m.zz),
                zw = _mm256_set1_pd(m.zw);
  const __m128 one = _mm_set1_ps(1.0f);
  std::int32_t i = first;
  for (; i + 4 <= count; i += 4) {
    __m128 p0 = _mm_loadu_ps(vertices + 4 * i), p1 = _mm_loadu_ps(vertices + 4 * i + 4);
    __m128 p2 = _mm_loadu_ps(vertices + 4 * i + 8), p3 = _mm_loadu_ps(vertices + 4 * i + 12);
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);  // p0 = the four x, p1 = y, p2 = z
    const __m256d px = _mm256_cvtps_pd(p0), py = _mm256_cvtps_pd(p1), pz = _mm256_cvtps_pd(p2);
    __m128i ok = _mm_set1_epi32(-1);
    __m128 cx = rowToFloat4(xx, xy, xz, xw, px, py, pz, ok);
    __m128 cy = rowToFloat4(yx, yy, yz, yw, px, py, pz, ok);
    __m128 cz = rowToFloat4(zx, zy, zz, zw, px, py, pz, ok);
    const __m128i front = _mm_castps_si128(_mm_cmpgt_ps(cz, one));
    const __m256d czd = _mm256_cvtps_pd(cz);
    __m128i floorOk = _mm_set1_epi32(-1);
    const __m128i x = floorFast4(_mm256_div_pd(_mm256_mul_pd(_mm256_cvtps_pd(cx), scaleX), czd), floorOk);
    const __m128i y = floorFast4(_mm256_div_pd(_mm256_mul_pd(_mm256_cvtps_pd(cy), scaleY), czd), floorOk);
    const __m128i z = _mm256_cvttpd_epi32(_mm256_mul_pd(czd, _mm256_set1_pd(256.0)));
    // Every camera-space value decided, and every floor decided where the vertex is in front (the
    // others keep their projected values): the group is written at once. (cz * 256 is a float
    // times 256, so it is never strictly between 2^31 - 1 and 2^31: the conversion's indefinite
    // for 2^31 and above is the double form's rule.)
    const __m128i decided =
        _mm_and_si128(ok, _mm_or_si128(floorOk, _mm_xor_si128(front, _mm_set1_epi32(-1))));
    if (_mm_movemask_ps(_mm_castsi128_ps(decided)) != 0xF) break;
    __m128 c3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(cx, cy, cz, c3);
    _mm_storeu_ps(cameraVertices + 4 * i, cx);
    _mm_storeu_ps(cameraVertices + 4 * i + 4, cy);
    _mm_storeu_ps(cameraVertices + 4 * i + 8, cz);
    _mm_storeu_ps(cameraVertices + 4 * i + 12, c3);
    // (x, y, z, spare) for each vertex; the spare word keeps its value.
    __m128 t0 = _mm_castsi128_ps(x), t1 = _mm_castsi128_ps(y), t2 = _mm_castsi128_ps(z),
           t3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(t0, t1, t2, t3);
    const __m128 rows[4] = {t0, t1, t2, t3};
    const int inFront = _mm_movemask_ps(_mm_castsi128_ps(front));
    for (int k = 0; k < 4; ++k) {
      if ((inFront >> k & 1) == 0) continue;
      const __m128i old = _mm_loadu_si128(projected + i + k);
      _mm_storeu_si128(projected + i + k, _mm_blend_epi32(_mm_castps_si128(rows[k]), old, 0b1000));
    }
  }
  return i;
}
#endif

}  // namespace

void projectMeshDouble(assets::Mesh& mesh, const Camera& camera) {
  projectVerticesDouble(mesh, camera, 0, projectableCount(mesh));
}

// Same results as projectMeshReference, bit for bit: each vertex goes through double arithmetic
// and only falls back to extended precision when a rounding or a floor lies too close to call.
// With AVX2 four vertices at a time, with SSE2 two; a group that needs more than that (and the
// last few vertices) goes through the scalar double form, and the vector form takes up again
// after it.
void projectMesh(assets::Mesh& mesh, const Camera& camera) {
  projectMeshWith(core::SimdForm::kAvx2, mesh, camera);
}

void projectMeshWith(core::SimdForm form, assets::Mesh& mesh, const Camera& camera) {
  if (form == core::SimdForm::kReference) return projectMeshReference(mesh, camera);
  const std::int32_t count = projectableCount(mesh);
  auto groups = [&](auto vectorForm, std::int32_t width) {
    std::int32_t i = 0;
    while (i < count) {
      i = vectorForm(mesh, camera, i, count);
      const std::int32_t end = std::min(i + width, count);
      projectVerticesDouble(mesh, camera, i, end);
      i = end;
    }
  };
#if defined(MAROVEL_SIMD_AVX2)
  if (form != core::SimdForm::kSse2 && core::haveAvx2()) return groups(projectVerticesAvx2, 4);
#endif
#if defined(MAROVEL_SIMD_SSE2)
  return groups(projectVerticesSse2, 2);
#else
  projectVerticesDouble(mesh, camera, 0, count);
#endif
}

}  // namespace marovel::engine3d
