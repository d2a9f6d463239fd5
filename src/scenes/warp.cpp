// warp.cpp: the rotating, scrolling texture warp of scene E, plain and fast forms.
#include "scenes/warp.hpp"

#include <cmath>
#include <cstring>

#include "core/exact.hpp"
#include "core/frame_buffer.hpp"

namespace marovel::scenes {

namespace {

constexpr int kRow = core::kFrameWidth;
constexpr std::uint32_t kSideMask = kWarpTextureSide - 1;

// Adding and subtracting 1.5 * 2^52 rounds a double of magnitude below 2^51 to an integer, ties
// to even (the default rounding mode), and the low 32 bits of the sum hold that integer.
constexpr double kRoundMagic = 6755399441055744.0;

// The double result differs from the long double one by far less than 1e-12 for the map values
// here (|U|, |V| < 1000); within this distance of a .5 boundary the long double form decides.
constexpr double kBoundaryMargin = 1e-9;

inline std::uint32_t texelAt(const std::uint32_t* texels, std::int32_t a, std::int32_t b,
                             std::uint32_t off) {
  const std::uint32_t column = (static_cast<std::uint32_t>(a) + off) & kSideMask;
  const std::uint32_t row = static_cast<std::uint32_t>(b) & kSideMask;
  return texels[row * kWarpTextureSide + column];
}

}  // namespace

void drawWarpReference(std::uint32_t* band, const std::uint32_t* texels, const float* warpU,
                       const float* warpV, float theta, std::uint32_t off) {
  const long double s = std::sin(static_cast<long double>(theta));
  const long double c = std::cos(static_cast<long double>(theta));
  for (std::size_t i = 0; i < core::kBandPixels; ++i) {
    const long double u = warpU[i];
    const long double v = warpV[i];
    const std::int32_t a = core::roundHalfEven(u * s + v * c);
    const std::int32_t b = core::roundHalfEven(v * s - u * c);
    band[i] = texelAt(texels, a, b, off);
  }
}

void drawWarp(std::uint32_t* band, const std::uint32_t* texels, const float* warpU,
              const float* warpV, float theta, std::uint32_t off) {
  const long double s = std::sin(static_cast<long double>(theta));
  const long double c = std::cos(static_cast<long double>(theta));
  const double sd = static_cast<double>(s);
  const double cd = static_cast<double>(c);
  std::int32_t rowA[kRow];
  std::int32_t rowB[kRow];
  std::uint8_t nearBoundary[kRow];
  for (int y = 0; y < core::kBandRows; ++y) {
    const float* u = warpU + static_cast<std::size_t>(y) * kRow;
    const float* v = warpV + static_cast<std::size_t>(y) * kRow;
    std::uint32_t* out = band + static_cast<std::size_t>(y) * kRow;
    // Both coordinates of the 640 pixels of this row in double, rounded by the magic constant;
    // nearBoundary marks a pixel whose a or b lies within the margin of a .5 boundary.
    std::uint8_t anyNear = 0;
    for (int x = 0; x < kRow; ++x) {
      const double ud = u[x];
      const double vd = v[x];
      const double pa = ud * sd + vd * cd;
      const double pb = vd * sd - ud * cd;
      const double ra = (pa + kRoundMagic) - kRoundMagic;
      const double rb = (pb + kRoundMagic) - kRoundMagic;
      rowA[x] = static_cast<std::int32_t>(ra);
      rowB[x] = static_cast<std::int32_t>(rb);
      const bool near = (0.5 - std::fabs(pa - ra) < kBoundaryMargin) |
                        (0.5 - std::fabs(pb - rb) < kBoundaryMargin);
      nearBoundary[x] = near;
      anyNear |= near;
    }
    if (anyNear) {
      for (int x = 0; x < kRow; ++x) {
        if (!nearBoundary[x]) continue;
        const long double ul = u[x];
        const long double vl = v[x];
        rowA[x] = core::roundHalfEven(ul * s + vl * c);
        rowB[x] = core::roundHalfEven(vl * s - ul * c);
      }
    }
    for (int x = 0; x < kRow; ++x) out[x] = texelAt(texels, rowA[x], rowB[x], off);
  }
}

}  // namespace marovel::scenes
