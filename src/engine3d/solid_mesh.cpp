// solid_mesh.cpp: morphing, rotation and projection, the depth sort and the painter's drawing.
#include "engine3d/solid_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/bounded.hpp"
#include "core/exact.hpp"
#include "core/simd.hpp"
#include "draw/glow.hpp"

namespace marovel::engine3d {

using draw::drawAdditiveLine;
using draw::fillTriangle;
using draw::fillTriangleReference;

namespace {

constexpr core::Extended kEyeDistance = 1000.0L;
constexpr core::Extended kFocalLength = 900.0L;
constexpr std::int32_t kShadeDepthOffset = 559;
constexpr core::Extended kShadeDepthScale = 4.4L;

// The faces drawn of a mesh: its face count, cut to the sort table's size (reported once).
std::int32_t drawnFaceCount(const assets::Mesh& mesh, SolidMeshTables& tables) {
  std::int32_t faceCount =
      std::min<std::int32_t>(mesh.faceCount, static_cast<std::int32_t>(mesh.faces.size()));
  if (faceCount > kMaxSortedFaces) {
    if (!tables.overflowReported) {
      std::fprintf(stderr, "marovel: a solid mesh has %d faces; only the first %d are drawn\n", faceCount,
                   kMaxSortedFaces);
      tables.overflowReported = true;
    }
    faceCount = kMaxSortedFaces;
  }
  return faceCount;
}

// The winding of a face on screen: (xb - xa)(yc - ya) - (xc - xa)(yb - ya), positive when a, b, c
// run clockwise (y down). Differences reach 2^32 and products 2^64 for far-off corners (or the
// integer indefinite of a rounding), so it is formed in 128 bits, where it is exact.
inline __int128 windingCross(std::int32_t xa, std::int32_t ya, std::int32_t xb, std::int32_t yb,
                             std::int32_t xc, std::int32_t yc) {
  return static_cast<__int128>(std::int64_t{xb} - xa) * (std::int64_t{yc} - ya) -
         static_cast<__int128>(std::int64_t{xc} - xa) * (std::int64_t{yb} - ya);
}

// Whether windingCross is positive. With every corner within 2^30 of the origin the differences
// stay below 2^31, the products below 2^62 and their difference below 2^63, so 64 bits hold it
// exactly (a wider multiply is a call to a helper where the processor has none).
inline bool windingClockwise(std::int32_t xa, std::int32_t ya, std::int32_t xb, std::int32_t yb,
                             std::int32_t xc, std::int32_t yc) {
  constexpr std::int32_t kLimit = 1 << 30;
  const auto near = [](std::int32_t v) { return v > -kLimit && v < kLimit; };
  if (near(xa) && near(ya) && near(xb) && near(yb) && near(xc) && near(yc)) {
    return (std::int64_t{xb} - xa) * (std::int64_t{yc} - ya) -
               (std::int64_t{xc} - xa) * (std::int64_t{yb} - ya) >
           0;
  }
  return windingCross(xa, ya, xb, yb, xc, yc) > 0;
}

// roundHalfEven of a float: the processor's conversion rounds to nearest, ties to even, in the
// default rounding mode, and gives INT32_MIN (the integer indefinite) for NaN and for any float
// whose rounding leaves the 32-bit range, exactly as roundHalfEven does for the same value. That
// conversion is one instruction on x86-64 (where MAROVEL_SIMD_AVX2 is defined); elsewhere the SSE2
// headers emulate it (the page's make it a call into the C library), and roundFloatPortable, the
// same rounding as a nearest-integer instruction and a range check, takes its place.
inline std::int32_t roundFloat(float value) {
#if defined(MAROVEL_SIMD_AVX2)
  return _mm_cvt_ss2si(_mm_set_ss(value));
#else
  return roundFloatPortable(value);
#endif
}

// The sort key of a face, a + b + c rounded to a float as the extended sum is. Each double
// addition rounds once (2^-53 relative); the two sums and the exact one lie within 2^-51 * M of
// each other (M = |a| + |b| + |c|), so when every value within 2^-50 * M of the double sum rounds
// to the same finite float, so does the extended sum. Otherwise the extended sum is taken.
inline float depthKey(float a, float b, float c) {
  const double sum = (static_cast<double>(a) + b) + c;
  const double margin = (std::fabs(static_cast<double>(a)) + std::fabs(b) + std::fabs(c)) * 0x1p-50;
  const float low = static_cast<float>(sum - margin);
  const float high = static_cast<float>(sum + margin);
  if (__builtin_bit_cast(std::uint32_t, low) == __builtin_bit_cast(std::uint32_t, high) && std::isfinite(low))
    return low;
  // Near a tie between two floats: when both double additions were exact (their rounding errors,
  // taken the two-sum way, are zero), the extended ones were too, and both round the same sum.
  const double ab = static_cast<double>(a) + b;
  const double abB = ab - a;
  const double abError = (a - (ab - abB)) + (b - abB);
  const double sumC = sum - ab;
  const double sumError = (ab - (sum - sumC)) + (c - sumC);
  if (abError == 0 && sumError == 0 && std::isfinite(sum)) return static_cast<float>(sum);
  return static_cast<float>(static_cast<core::Extended>(a) + b + c);
}

// faceShade and faceColour of every depth sum from kShadeSumMin to kShadeSumMax, where the shade
// runs from 255 down to 0; beyond those ends it stays at 255 or 0.
constexpr std::int32_t kShadeSumMin = -1024;
constexpr std::int32_t kShadeSumMax = 1023;
struct ShadeColours {
  std::uint8_t shade[kShadeSumMax - kShadeSumMin + 1];
  std::uint32_t colour[256];
  std::int32_t shadeOf(std::int64_t depthSum) const {
    const std::int64_t index = std::clamp<std::int64_t>(depthSum, kShadeSumMin, kShadeSumMax) - kShadeSumMin;
    return shade[index];
  }
  std::uint32_t colourOf(std::int32_t s) const { return colour[s]; }
};

const ShadeColours& shadeColours() {
  static const ShadeColours table = [] {
    ShadeColours t{};
    for (std::int32_t sum = kShadeSumMin; sum <= kShadeSumMax; ++sum)
      t.shade[sum - kShadeSumMin] = static_cast<std::uint8_t>(faceShade(sum));
    for (std::int32_t s = 0; s < 256; ++s) t.colour[s] = faceColour(s);
    return t;
  }();
  return table;
}

// The outline of a face: the additive lines a-b, b-c and a-c at intensity m (0..63), pixel for
// pixel what drawAdditiveLine draws. With every corner and clip bound within 2^14 pixels no 16.16
// value wraps, so each line's squared length N is an exact integer below 2^31; sqrt(N) lies at
// least 2^-19 from any half-integer while the double square root is within 2^-37 of it, so the
// rounded double root is the step count. The step x * 65536 / n, truncated, comes from one double
// division: a quotient that is not whole lies at least 1 / n > 2^-16 from the nearest whole number,
// far beyond the division's rounding error (below 2^-21). Farther corners or bounds go through
// drawAdditiveLine itself. The three lines are measured together, then walked in order.
constexpr std::int32_t kOutlineLimit = 1 << 14;

inline bool outlineRange(std::int32_t v) { return v > -kOutlineLimit && v < kOutlineLimit; }

// One line of n + 1 dots from (x0, y0) (16.16) in steps sx, sy; a dot lands when it lies inside
// the clip bounds (16.16). The dots run from one end to n * (sx, sy) beyond it, so when both of
// those ends are inside, every dot is. n is at least |x1 - x0| and |y1 - y0| in pixels, so a step
// is at most one pixel and no position leaves the 32-bit range.
inline void walkOutline(core::FrameBuffer& frame, const core::ClipRect& clip16, std::int32_t x,
                        std::int32_t y, std::int32_t n, std::int32_t sx, std::int32_t sy, __m128i amount) {
  const auto add = [&](std::int32_t px, std::int32_t py) {
    std::uint32_t* p = frame.row(py >> 16) + (px >> 16);
    *p = static_cast<std::uint32_t>(
        _mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(*p)), amount)));
  };
  const std::int32_t xEnd = x + n * sx, yEnd = y + n * sy;
  if (std::min(x, xEnd) >= clip16.xMin && std::max(x, xEnd) <= clip16.xMax &&
      std::min(y, yEnd) >= clip16.yMin && std::max(y, yEnd) <= clip16.yMax) {
    for (std::int32_t k = 0; k <= n; ++k, x += sx, y += sy) add(x, y);
    return;
  }
  for (std::int32_t k = 0; k <= n; ++k, x += sx, y += sy) {
    if (y >= clip16.yMin && y <= clip16.yMax && x >= clip16.xMin && x <= clip16.xMax) add(x, y);
  }
}

inline void outlineFace(core::FrameBuffer& frame, const core::ClipRect& clip, std::int32_t xa,
                        std::int32_t ya, std::int32_t xb, std::int32_t yb, std::int32_t xc, std::int32_t yc,
                        std::int32_t m) {
  if (!(outlineRange(xa) && outlineRange(ya) && outlineRange(xb) && outlineRange(yb) && outlineRange(xc) &&
        outlineRange(yc) && outlineRange(clip.xMin) && outlineRange(clip.xMax) && outlineRange(clip.yMin) &&
        outlineRange(clip.yMax))) {
    drawAdditiveLine(frame, clip, xa, ya, m, xb, yb, m);
    drawAdditiveLine(frame, clip, xb, yb, m, xc, yc, m);
    drawAdditiveLine(frame, clip, xa, ya, m, xc, yc, m);
    return;
  }
  const std::int32_t x0[3] = {xa, xb, xa}, y0[3] = {ya, yb, ya};
  const std::int32_t x1[3] = {xb, xc, xc}, y1[3] = {yb, yc, yc};
  std::int32_t ex[3], ey[3];
  double squared[3];
  for (int k = 0; k < 3; ++k) {
    ex[k] = x1[k] - x0[k];
    ey[k] = y1[k] - y0[k];
    squared[k] = static_cast<double>(ex[k] * ex[k] + ey[k] * ey[k]);
  }
#if !defined(MAROVEL_SIMD_AVX2)
  // Away from x86-64 the SSE2 conversions are emulated (in the page, calls into the C library);
  // the same values in plain double: each root lies below 2^15.5, and as
  // n = round(sqrt(ex^2 + ey^2)) is at least |ex| and |ey|, each step's magnitude is at most
  // 65536, so the nearest and the truncated integers are in range and are what the conversions give.
  std::int32_t n[3], stepX[3], stepY[3];
  for (int k = 0; k < 3; ++k) {
    n[k] = static_cast<std::int32_t>(__builtin_rint(__builtin_sqrt(squared[k])));
    const double divisor = n[k] > 0 ? n[k] : 1;
    stepX[k] = static_cast<std::int32_t>(ex[k] * 65536.0 / divisor);
    stepY[k] = static_cast<std::int32_t>(ey[k] * 65536.0 / divisor);
  }
#else
  const __m128d roots01 = _mm_sqrt_pd(_mm_set_pd(squared[1], squared[0]));
  const __m128d root2 = _mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(squared[2]));
  const std::int32_t n[3] = {_mm_cvtsd_si32(roots01), _mm_cvtsd_si32(_mm_unpackhi_pd(roots01, roots01)),
                             _mm_cvtsd_si32(root2)};
  std::int32_t stepX[3], stepY[3];
  for (int k = 0; k < 3; ++k) {
    const __m128i steps = _mm_cvttpd_epi32(
        _mm_div_pd(_mm_set_pd(ey[k] * 65536.0, ex[k] * 65536.0), _mm_set1_pd(n[k] > 0 ? n[k] : 1)));
    stepX[k] = _mm_cvtsi128_si32(steps);
    stepY[k] = _mm_cvtsi128_si32(_mm_shuffle_epi32(steps, 1));
  }
#endif
  const core::ClipRect clip16{clip.xMin * 65536, clip.xMax * 65536, clip.yMin * 65536, clip.yMax * 65536};
  const __m128i amount = _mm_cvtsi32_si128(m * 0x010101);
  for (int k = 0; k < 3; ++k) {
    if ((x0[k] < 0 && x1[k] < 0) || (x0[k] > 638 && x1[k] > 638) ||
        (y0[k] < core::kBandTop && y1[k] < core::kBandTop) || (y0[k] > 418 && y1[k] > 418) || n[k] <= 0)
      continue;
    walkOutline(frame, clip16, x0[k] * 65536, y0[k] * 65536, n[k], stepX[k], stepY[k], amount);
  }
}

}  // namespace

namespace {

// One coordinate of the morph as the plain form computes it.
inline float morphValue(float a, float b, core::Extended factor) {
  return static_cast<float>((static_cast<core::Extended>(b) - a) * factor / 128.0L + a);
}

std::size_t morphCount(const assets::Mesh& target, const assets::Mesh& from, const assets::Mesh& to) {
  // The morph targets are meant to share the work mesh's vertex count; a shorter one (a rejected
  // file loads empty) limits the blend instead of being read past its end.
  return std::min({static_cast<std::size_t>(std::max(target.vertexCount, 0)), target.vertices.size(),
                   from.vertices.size(), to.vertices.size()});
}

// One coordinate of the morph in double. The difference, the product by t and the sum each round
// once to 53 bits (the division by 128 is exact), so the double lies within
// (|(b - a) t / 128| + |a|) * 3 * 2^-53 of the exact value, and the extended one within
// 3 * 2^-64 of that; 2^-49 of the same sum covers both.
inline float morphValueDouble(float a, float b, double t, core::Extended factor) {
  const double d = static_cast<double>(b) - a;
  const double p = d * t;
  const double q = p / 128.0;
  const double v = q + a;
  float out;
  if (core::floatWithin(v, (std::fabs(q) + std::fabs(a)) * 0x1p-49, out)) return out;
  // Near a tie between two floats, or at zero: when the difference, the product and the sum were
  // each exact in double (their errors, taken the two-sum way and Dekker's way with d split into
  // two 26-bit halves and t below 2^7, are zero), every exact value fits 53 bits, so the extended
  // operations were exact too, on the same operands (zeros' signs included), and both round the
  // same value to float. The division by 128 is exact in double for any float difference.
  const double dB = d - b;
  const double dError = (b - (d - dB)) + (-static_cast<double>(a) - dB);
  const double split = 134217729.0 * d;  // 2^27 + 1
  const double high = split - (split - d);
  const double pError = (high * t - p) + (d - high) * t;
  const double vQ = v - q;
  const double vError = (q - (v - vQ)) + (a - vQ);
  if (dError == 0 && pError == 0 && vError == 0 && std::isfinite(v)) return static_cast<float>(v);
  return morphValue(a, b, factor);
}

}  // namespace

void morphMeshReference(assets::Mesh& target, const assets::Mesh& from, const assets::Mesh& to,
                        std::int32_t t) {
  const std::size_t count = morphCount(target, from, to);
  const core::Extended factor = static_cast<core::Extended>(t);
  for (std::size_t i = 0; i < count; ++i) {
    const core::Vector3& a = from.vertices[i];
    const core::Vector3& b = to.vertices[i];
    core::Vector3& r = target.vertices[i];
    r.x = morphValue(a.x, b.x, factor);
    r.y = morphValue(a.y, b.y, factor);
    r.z = morphValue(a.z, b.z, factor);
  }
}

void morphMesh(assets::Mesh& target, const assets::Mesh& from, const assets::Mesh& to, std::int32_t t) {
  if constexpr (core::kSoftExtended) morphMeshDouble(target, from, to, t);
  else morphMeshReference(target, from, to, t);
}

namespace {

// core::floatWithin of two lanes at once, lane by lane the same tests and roundings: bit k of the
// result is set, and lane k of out holds the float, when lane k of v is decided.
inline int floatWithinPair(__m128d v, __m128d bound, __m128& out) {
  const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), v);
  const __m128d inRange = _mm_and_pd(_mm_cmpge_pd(magnitude, _mm_set1_pd(0x1p-900)),
                                     _mm_cmple_pd(magnitude, _mm_set1_pd(0x1p127)));
  const __m128d scaled = _mm_mul_pd(magnitude, _mm_set1_pd(0x1p-50));
  const __m128d scaledLarger = _mm_cmplt_pd(bound, scaled);  // std::max(bound, scaled)
  const __m128d larger = _mm_or_pd(_mm_and_pd(scaledLarger, scaled), _mm_andnot_pd(scaledLarger, bound));
  const __m128d margin = _mm_add_pd(larger, larger);
  const __m128 low = _mm_cvtpd_ps(_mm_sub_pd(v, margin));
  const __m128 high = _mm_cvtpd_ps(_mm_add_pd(v, margin));
  const __m128i same = _mm_cmpeq_epi32(_mm_castps_si128(low), _mm_castps_si128(high));
  out = low;
  return _mm_movemask_pd(inRange) & _mm_movemask_ps(_mm_castsi128_ps(same)) & 3;
}

inline __m128d absolute(__m128d v) { return _mm_andnot_pd(_mm_set1_pd(-0.0), v); }
inline float lane0(__m128 v) { return _mm_cvtss_f32(v); }
inline float lane1(__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, 1)); }

}  // namespace

// Each vertex's x, y and z (with its w, which is not stored) as two pairs of doubles, each lane
// as morphValueDouble forms it (the division by 128 as a product by 2^-7, the same exact scaling);
// a lane the pair test leaves undecided goes through morphValueDouble itself.
void morphMeshDouble(assets::Mesh& target, const assets::Mesh& from, const assets::Mesh& to, std::int32_t t) {
  const std::size_t count = morphCount(target, from, to);
  const core::Extended factor = static_cast<core::Extended>(t);
  const auto td = static_cast<double>(t);
  const __m128d tv = _mm_set1_pd(td), eighth = _mm_set1_pd(0x1p-7), relative = _mm_set1_pd(0x1p-49);
  const auto pair = [&](__m128d a, __m128d b, __m128& out) {
    const __m128d q = _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(b, a), tv), eighth);
    return floatWithinPair(_mm_add_pd(q, a), _mm_mul_pd(_mm_add_pd(absolute(q), absolute(a)), relative), out);
  };
  for (std::size_t i = 0; i < count; ++i) {
    const core::Vector3& a = from.vertices[i];
    const core::Vector3& b = to.vertices[i];
    core::Vector3& r = target.vertices[i];
    const __m128 af = _mm_loadu_ps(&a.x), bf = _mm_loadu_ps(&b.x);
    __m128 xy, zw;
    const int decidedXy = pair(_mm_cvtps_pd(af), _mm_cvtps_pd(bf), xy);
    const int decidedZw = pair(_mm_cvtps_pd(_mm_movehl_ps(af, af)), _mm_cvtps_pd(_mm_movehl_ps(bf, bf)), zw);
    r.x = (decidedXy & 1) != 0 ? lane0(xy) : morphValueDouble(a.x, b.x, td, factor);
    r.y = (decidedXy & 2) != 0 ? lane1(xy) : morphValueDouble(a.y, b.y, td, factor);
    r.z = (decidedZw & 1) != 0 ? lane0(zw) : morphValueDouble(a.z, b.z, td, factor);
  }
}

namespace {

// The rotation's coefficients, formed once a call in extended precision from the float sines and
// cosines, in the order the whole expressions evaluate them: rx = ((ax x + bx y) + cx z) sc and
// the same for ry and rz; the unscaled depth is (az x + bz y) + cz z.
struct Rotation {
  core::Extended ax, bx, cx, ay, by, cy, az, bz, cz, scale;
};

Rotation rotationOf(float angleX, float angleY, float angleZ, float scale) {
  const core::Extended pi = core::kPi;
  const auto radians = [&](float degrees) { return static_cast<core::Extended>(degrees) * pi / 180.0L; };
  const core::Extended ax = radians(angleX), ay = radians(angleY), az = radians(angleZ);
  const core::Extended s1 = static_cast<float>(core::extmath::sin(ax)),
                       c1 = static_cast<float>(core::extmath::cos(ax));
  const core::Extended s2 = static_cast<float>(core::extmath::sin(ay)),
                       c2 = static_cast<float>(core::extmath::cos(ay));
  const core::Extended s3 = static_cast<float>(core::extmath::sin(az)),
                       c3 = static_cast<float>(core::extmath::cos(az));
  return {s1 * s2 * s3 + c1 * c3,
          c2 * s3,
          s1 * c3 - c1 * s2 * s3,
          s1 * s2 * c3 - c1 * s3,
          c2 * c3,
          -c1 * s2 * c3 - s1 * s3,
          -s1 * c2,
          s2,
          c1 * c2,
          scale};
}

std::size_t projectedCount(const assets::Mesh& mesh) {
  return std::min({static_cast<std::size_t>(std::max(mesh.vertexCount, 0)), mesh.vertices.size(),
                   mesh.cameraVertices.size()});
}

// The plain form of one vertex.
inline core::Vector3 rotateProjectVertex(const Rotation& r, const core::Vector3& v, std::int32_t centreX,
                                         std::int32_t centreY) {
  const core::Extended x = v.x, y = v.y, z = v.z;
  const auto rx = static_cast<float>((r.ax * x + r.bx * y + r.cx * z) * r.scale);
  const auto ry = static_cast<float>((r.ay * x + r.by * y + r.cy * z) * r.scale);
  const auto rz = static_cast<float>((r.az * x + r.bz * y + r.cz * z) * r.scale);
  core::Vector3 out = v;
  out.x = static_cast<float>(static_cast<core::Extended>(rx) * kFocalLength / (rz + kEyeDistance) + centreX);
  out.y = static_cast<float>(static_cast<core::Extended>(ry) * kFocalLength / (rz + kEyeDistance) + centreY);
  out.z = static_cast<float>(r.az * x + r.bz * y + r.cz * z);
  return out;
}

}  // namespace

void rotateProjectMeshReference(assets::Mesh& mesh, float angleX, float angleY, float angleZ,
                                std::int32_t centreX, std::int32_t centreY, float scale) {
  const Rotation r = rotationOf(angleX, angleY, angleZ, scale);
  const std::size_t count = projectedCount(mesh);
  for (std::size_t i = 0; i < count; ++i) {
    const core::Vector3 out = rotateProjectVertex(r, mesh.vertices[i], centreX, centreY);
    core::Vector3& c = mesh.cameraVertices[i];
    c.x = out.x;
    c.y = out.y;
    c.z = out.z;
  }
}

void rotateProjectMesh(assets::Mesh& mesh, float angleX, float angleY, float angleZ, std::int32_t centreX,
                       std::int32_t centreY, float scale) {
  if constexpr (core::kSoftExtended) rotateProjectMeshDouble(mesh, angleX, angleY, angleZ, centreX, centreY, scale);
  else rotateProjectMeshReference(mesh, angleX, angleY, angleZ, centreX, centreY, scale);
}

void rotateProjectMeshDouble(assets::Mesh& mesh, float angleX, float angleY, float angleZ,
                             std::int32_t centreX, std::int32_t centreY, float scale) {
  const Rotation r = rotationOf(angleX, angleY, angleZ, scale);
  const auto d = [](core::Extended v) { return static_cast<double>(v); };
  const double ax = d(r.ax), bx = d(r.bx), cx = d(r.cx), ay = d(r.ay), by = d(r.by), cy = d(r.cy);
  const double az = d(r.az), bz = d(r.bz), cz = d(r.cz), sc = d(r.scale);
  const auto centreXd = static_cast<double>(centreX), centreYd = static_cast<double>(centreY);
  const std::size_t count = projectedCount(mesh);
  // Two values at a time: rx and ry in one pair, rz and the unscaled depth in another (the same
  // terms, scaled by sc and by 1), then both screen positions; a vertex with any lane undecided
  // takes the plain form.
  // ((a x + b y) + c z) * scale in double: the coefficients rounded to double, three products, two
  // sums and the scaling round once each, seven roundings of 2^-53 relative to the sum of the
  // terms' magnitudes; the extended form rounds six times by 2^-64. 2^-48 of that sum covers both.
  // f * 900 / (depth + 1000) + centre in double from the floats f and depth: the product is exact,
  // the sum, the quotient and the last sum round once each (2^-53 relative to the quotient and the
  // centre); the extended form three times by 2^-64. 2^-49 of |quotient| + |centre| covers both.
  const __m128d xCoefficients = _mm_set_pd(ay, ax), yCoefficients = _mm_set_pd(by, bx);
  const __m128d zCoefficients = _mm_set_pd(cy, cx);
  const __m128d xDepth = _mm_set1_pd(az), yDepth = _mm_set1_pd(bz), zDepth = _mm_set1_pd(cz);
  const __m128d scales = _mm_set1_pd(sc), depthScales = _mm_set_pd(1.0, sc);
  const __m128d centres = _mm_set_pd(centreYd, centreXd);
  const auto rotated = [](__m128d a, __m128d b, __m128d c, __m128d scale, __m128d x, __m128d y, __m128d z,
                          __m128& out) {
    const __m128d tx = _mm_mul_pd(a, x), ty = _mm_mul_pd(b, y), tz = _mm_mul_pd(c, z);
    const __m128d terms = _mm_add_pd(_mm_add_pd(absolute(tx), absolute(ty)), absolute(tz));
    return floatWithinPair(_mm_mul_pd(_mm_add_pd(_mm_add_pd(tx, ty), tz), scale),
                           _mm_mul_pd(_mm_mul_pd(terms, absolute(scale)), _mm_set1_pd(0x1p-48)), out);
  };
  for (std::size_t i = 0; i < count; ++i) {
    const core::Vector3& v = mesh.vertices[i];
    core::Vector3& c = mesh.cameraVertices[i];
    const __m128d x = _mm_set1_pd(v.x), y = _mm_set1_pd(v.y), z = _mm_set1_pd(v.z);
    float outX = 0, outY = 0, outZ = 0;
    __m128 screenXy, depths;
    bool decided = rotated(xCoefficients, yCoefficients, zCoefficients, scales, x, y, z, screenXy) == 3 &&
                   rotated(xDepth, yDepth, zDepth, depthScales, x, y, z, depths) == 3;
    if (decided) {
      const __m128d eye = _mm_set1_pd(static_cast<double>(lane0(depths)) + 1000.0);
      const __m128d q = _mm_div_pd(_mm_mul_pd(_mm_cvtps_pd(screenXy), _mm_set1_pd(900.0)), eye);
      __m128 screen;
      decided = floatWithinPair(_mm_add_pd(q, centres),
                                _mm_mul_pd(_mm_add_pd(absolute(q), absolute(centres)), _mm_set1_pd(0x1p-49)),
                                screen) == 3;
      outX = lane0(screen);
      outY = lane1(screen);
      outZ = lane1(depths);
    }
    if (!decided) {
      const core::Vector3 out = rotateProjectVertex(r, v, centreX, centreY);
      outX = out.x;
      outY = out.y;
      outZ = out.z;
    }
    c.x = outX;
    c.y = outY;
    c.z = outZ;
  }
}

namespace {

// The scans of the partition: four keys at a time while all four lie within lo..hi, then one at a
// time as before. Each gives the first position the one-at-a-time scan stops at, with the same
// ordered comparisons (a NaN stops both), so the exchanges and the final order are the same.
// The first position from i up whose key is not above the pivot.
inline std::int32_t scanUp(const float* depth, std::int32_t i, std::int32_t hi, float pivot) {
  const __m128 p = _mm_set1_ps(pivot);
  for (; i + 3 <= hi; i += 4) {
    const int above = _mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(depth + i), p));
    if (above != 0xF) return i + __builtin_ctz(~above);
  }
  while (depth[i] > pivot) ++i;
  return i;
}

// The first position from j down whose key is not below the pivot.
inline std::int32_t scanDown(const float* depth, std::int32_t j, std::int32_t lo, float pivot) {
  const __m128 p = _mm_set1_ps(pivot);
  for (; j - 3 >= lo; j -= 4) {
    const int below = _mm_movemask_ps(_mm_cmplt_ps(_mm_loadu_ps(depth + j - 3), p));
    if (below != 0xF) return j - 3 + (31 - __builtin_clz(~below & 0xF));
  }
  while (depth[j] < pivot) --j;
  return j;
}

}  // namespace

void sortFacesByDepth(SolidMeshTables& tables, std::int32_t lo, std::int32_t hi) {
  float* depth = tables.faceDepth;
  std::int32_t* order = tables.faceOrder;
  const float pivot = depth[(lo + hi) / 2];
  std::int32_t i = lo, j = hi;
  do {
    i = scanUp(depth, i, hi, pivot);
    j = scanDown(depth, j, lo, pivot);
    if (i <= j) {
      std::swap(depth[i], depth[j]);
      std::swap(order[i], order[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) sortFacesByDepth(tables, lo, j);
  if (i < hi) sortFacesByDepth(tables, i, hi);
}

void sortFacesByDepthReference(SolidMeshTables& tables, std::int32_t lo, std::int32_t hi) {
  float* depth = tables.faceDepth;
  std::int32_t* order = tables.faceOrder;
  const float pivot = depth[(lo + hi) / 2];
  std::int32_t i = lo, j = hi;
  do {
    while (depth[i] > pivot) ++i;
    while (depth[j] < pivot) --j;
    if (i <= j) {
      std::swap(depth[i], depth[j]);
      std::swap(order[i], order[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) sortFacesByDepthReference(tables, lo, j);
  if (i < hi) sortFacesByDepthReference(tables, i, hi);
}

namespace {

// The bits of a float turned so that unsigned order is descending float order: larger numbers
// get smaller values, -0 and +0 different ones (they compare equal, which the check catches).
inline std::uint32_t descendingBits(float key) {
  const auto bits = __builtin_bit_cast(std::uint32_t, key);
  return (bits & 0x80000000u) != 0 ? bits : ~bits & 0x7FFFFFFFu;
}

// The key whose descendingBits these are.
inline float depthOfBits(std::uint32_t bits) {
  return __builtin_bit_cast(float, (bits & 0x80000000u) != 0 ? bits : ~bits & 0x7FFFFFFFu);
}

}  // namespace

void sortFacesByDepthRadix(SolidMeshTables& tables, std::int32_t count) {
  if (!sortFacesStrictlyDescending(tables, count)) sortFacesByDepth(tables, 0, count - 1);
}

bool sortFacesStrictlyDescending(SolidMeshTables& tables, std::int32_t count) {
  if (count <= 1) return true;
  const float* depth = tables.faceDepth;
  std::uint64_t* items = tables.radixItems[0];
  std::uint64_t* spare = tables.radixItems[1];
  // Each item is the turned key above its position. Eleven, eleven and ten bits a pass; a pass
  // whose digit is the same for every key would move nothing and is skipped.
  constexpr int kShift[3] = {0, 11, 22};
  constexpr std::uint32_t kDigits = 2048;
  std::uint32_t counts[3][kDigits] = {};
  for (std::int32_t k = 0; k < count; ++k) {
    const std::uint32_t bits = descendingBits(depth[k]);
    items[k] = (std::uint64_t{bits} << 32) | static_cast<std::uint32_t>(k);
    ++counts[0][bits & (kDigits - 1)];
    ++counts[1][(bits >> 11) & (kDigits - 1)];
    ++counts[2][bits >> 22];
  }
  const auto total = static_cast<std::uint32_t>(count);
  for (int pass = 0; pass < 3; ++pass) {
    std::uint32_t* next = counts[pass];
    const int shift = 32 + kShift[pass];
    if (next[(items[0] >> shift) & (kDigits - 1)] == total) continue;
    std::uint32_t start = 0;
    for (std::uint32_t digit = 0; digit < kDigits; ++digit) start += std::exchange(next[digit], start);
    for (std::int32_t k = 0; k < count; ++k) spare[next[(items[k] >> shift) & (kDigits - 1)]++] = items[k];
    std::swap(items, spare);
  }
  // Strictly descending keys have only one order; anything else (equal keys, a NaN) leaves the
  // tables untouched.
  for (std::int32_t k = 1; k < count; ++k) {
    if (!(depth[static_cast<std::uint32_t>(items[k - 1])] > depth[static_cast<std::uint32_t>(items[k])]))
      return false;
  }
  for (std::int32_t k = 0; k < count; ++k) {
    spare[k] = (items[k] & 0xFFFFFFFF00000000u) |
               static_cast<std::uint32_t>(tables.faceOrder[static_cast<std::uint32_t>(items[k])]);
  }
  for (std::int32_t k = 0; k < count; ++k) {
    tables.faceOrder[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(spare[k]));
    tables.faceDepth[k] = depthOfBits(static_cast<std::uint32_t>(spare[k] >> 32));
  }
  return true;
}

std::int32_t faceShade(std::int32_t depthSum) {
  const core::Extended sum = static_cast<core::Extended>(depthSum) + kShadeDepthOffset;
  // Outside depth sums of -559..563 the shade would leave a byte; it is held at its ends there.
  return std::clamp(core::roundHalfEven(255.0L - sum / kShadeDepthScale), 0, 255);
}

std::uint32_t faceColour(std::int32_t shade) {
  const std::int32_t red = core::roundHalfEven(static_cast<core::Extended>(shade) * 0.7L);
  const std::int32_t green = core::roundHalfEven(static_cast<core::Extended>(shade) * 0.9L);
  return static_cast<std::uint32_t>(red * 65536 + green * 256 + shade);
}

void drawSolidMeshReference(const assets::Mesh& mesh, core::FrameBuffer& frame, SolidMeshTables& tables,
                            const core::ClipRect& lineClip) {
  const std::int32_t faceCount = drawnFaceCount(mesh, tables);
  if (faceCount <= 0) return;
  const core::Vector3* v = mesh.cameraVertices.data();
  for (std::int32_t f = 0; f < faceCount; ++f) {
    const assets::MeshFace& face = mesh.faces[static_cast<std::size_t>(f)];
    tables.faceOrder[f] = f;
    tables.faceDepth[f] =
        static_cast<float>(static_cast<core::Extended>(v[face.a].z) + v[face.b].z + v[face.c].z);
  }
  sortFacesByDepthReference(tables, 0, faceCount - 1);
  for (std::int32_t j = 0; j < faceCount; ++j) {
    const assets::MeshFace& face = mesh.faces[static_cast<std::size_t>(tables.faceOrder[j])];
    const core::Vector3& a = v[face.a];
    const core::Vector3& b = v[face.b];
    const core::Vector3& c = v[face.c];
    const std::int32_t xa = core::roundHalfEven(a.x), ya = core::roundHalfEven(a.y),
                       za = core::roundHalfEven(a.z);
    const std::int32_t xb = core::roundHalfEven(b.x), yb = core::roundHalfEven(b.y),
                       zb = core::roundHalfEven(b.z);
    const std::int32_t xc = core::roundHalfEven(c.x), yc = core::roundHalfEven(c.y),
                       zc = core::roundHalfEven(c.z);
    const std::int64_t depthSum = std::int64_t{za} + zb + zc;
    const std::int32_t shade =
        faceShade(static_cast<std::int32_t>(std::clamp<std::int64_t>(depthSum, -100000, 100000)));
    const std::uint32_t colour = faceColour(shade);
    if ((xa > 639 && xb > 639 && xc > 639) || (ya > 419 && yb > 419 && yc > 419) ||
        (xa < 0 && xb < 0 && xc < 0) || (ya < 60 && yb < 60 && yc < 60))
      continue;
    const __int128 cross = windingCross(xa, ya, xb, yb, xc, yc);
    if (cross <= 0) continue;
    fillTriangleReference(frame, tables.edges, {xa, ya, 0, 0}, {xb, yb, 0, 0}, {xc, yc, 0, 0}, colour);
    const std::int32_t m = shade / 4;
    drawAdditiveLine(frame, lineClip, xa, ya, m, xb, yb, m);
    drawAdditiveLine(frame, lineClip, xb, yb, m, xc, yc, m);
    drawAdditiveLine(frame, lineClip, xa, ya, m, xc, yc, m);
  }
}

namespace {

inline ScreenFace screenFace(const core::Vector3& a, const core::Vector3& b, const core::Vector3& c) {
  ScreenFace f{roundFloat(a.x),
               roundFloat(a.y),
               roundFloat(b.x),
               roundFloat(b.y),
               roundFloat(c.x),
               roundFloat(c.y),
               std::int64_t{roundFloat(a.z)} + roundFloat(b.z) + roundFloat(c.z),
               false};
  f.drawn = !((f.xa > 639 && f.xb > 639 && f.xc > 639) || (f.ya > 419 && f.yb > 419 && f.yc > 419) ||
              (f.xa < 0 && f.xb < 0 && f.xc < 0) || (f.ya < 60 && f.yb < 60 && f.yc < 60)) &&
            windingClockwise(f.xa, f.ya, f.xb, f.yb, f.xc, f.yc);
  return f;
}

}  // namespace

// The faces that draw nothing (off screen or turned away) are left out, and only the others are
// sorted: when their keys all differ, the descending order of those keys is the order the
// quicksort of the whole table leaves them in. When two of them compare equal, the order between
// them is the quicksort's, and a NaN key anywhere leaves the quicksort's order unsorted; then the
// whole table is sorted as before.
void drawSolidMesh(const assets::Mesh& mesh, core::FrameBuffer& frame, SolidMeshTables& tables,
                   const core::ClipRect& lineClip) {
  const std::int32_t faceCount = drawnFaceCount(mesh, tables);
  if (faceCount <= 0) return;
  const core::Vector3* v = mesh.cameraVertices.data();
  const assets::MeshFace* faces = mesh.faces.data();
  std::int32_t listed = 0;
  bool unorderedKey = false;
  for (std::int32_t f = 0; f < faceCount; ++f) {
    const assets::MeshFace& face = faces[f];
    const float za = v[face.a].z, zb = v[face.b].z, zc = v[face.c].z;
    tables.screenFaces[f] = screenFace(v[face.a], v[face.b], v[face.c]);
    if (!tables.screenFaces[f].drawn) {
      // The key is NaN exactly when this double sum is: a NaN depth, or infinities of both signs
      // (three floats cannot overflow either sum).
      const double sum = (static_cast<double>(za) + zb) + zc;
      unorderedKey |= sum != sum;
      continue;
    }
    tables.faceOrder[listed] = f;
    tables.faceDepth[listed] = depthKey(za, zb, zc);
    ++listed;
  }
  if (unorderedKey || !sortFacesStrictlyDescending(tables, listed)) {
    for (std::int32_t f = 0; f < faceCount; ++f) {
      const assets::MeshFace& face = faces[f];
      tables.faceOrder[f] = f;
      tables.faceDepth[f] = depthKey(v[face.a].z, v[face.b].z, v[face.c].z);
    }
    sortFacesByDepth(tables, 0, faceCount - 1);
    listed = faceCount;
  }
  const ShadeColours& shades = shadeColours();
  for (std::int32_t j = 0; j < listed; ++j) {
    const ScreenFace& s = tables.screenFaces[tables.faceOrder[j]];
    if (!s.drawn) continue;
    const std::int32_t shade = shades.shadeOf(s.depthSum);
    fillTriangle(frame, tables.edges, {s.xa, s.ya, 0, 0}, {s.xb, s.yb, 0, 0}, {s.xc, s.yc, 0, 0},
                 shades.colourOf(shade));
    const std::int32_t m = shade / 4;
    outlineFace(frame, lineClip, s.xa, s.ya, s.xb, s.yb, s.xc, s.yc, m);
  }
}

}  // namespace marovel::engine3d
