// warp_test.cpp: scene E's warp, fast form against the plain extended form, and its picture
// at angle 0.
#include "effects/warp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

#include "assets/images.hpp"
#include "core/exact.hpp"
#include "core/extended.hpp"
#include "core/frame_buffer.hpp"

namespace marovel::effects {
namespace {

// A texture whose every texel names its own row and column, so a wrong lookup shows.
std::vector<std::uint32_t> labelledTexture() {
  std::vector<std::uint32_t> texels(kWarpTextureSide * kWarpTextureSide);
  for (std::uint32_t r = 0; r < 256; ++r)
    for (std::uint32_t c = 0; c < 256; ++c) texels[r * 256 + c] = (r << 8) | c | 0xAB000000u;
  return texels;
}

const assets::SphereTexture& realMaps() {
  static const assets::SphereTexture sphere = [] {
    assets::SphereTexture s;
    buildWarpMaps(s);
    return s;
  }();
  return sphere;
}

// Every fast form, each held to the plain form: the one drawWarp picks, and each it can pick.
struct FastForm {
  const char* name;
  void (*draw)(std::uint32_t*, const std::uint32_t*, const float*, const float*, float, std::uint32_t);
};
// drawWarp given the row sizes measured beforehand, as scene E calls it.
void drawWarpMeasured(std::uint32_t* band, const std::uint32_t* texels, const float* u, const float* v, float theta,
                      std::uint32_t off) {
  float rowSizes[core::kBandRows];
  measureWarpRows(u, v, rowSizes);
  drawWarp(band, texels, u, v, theta, off, rowSizes);
}

constexpr FastForm kFastForms[] = {{"drawWarp", drawWarp},
                                   {"drawWarp with measured rows", drawWarpMeasured},
                                   {"drawWarpSse2", drawWarpSse2},
                                   {"drawWarpDouble", drawWarpDouble}};

struct AngleCase {
  std::uint32_t ticks;  // T, the 13 ms units of the scene's clock
};

class WarpFastPath : public ::testing::TestWithParam<AngleCase> {};

// The fast form gives the plain form's bytes over the whole band: theta = T * 0.005 as a float,
// off = (T >> 1) mod 256.
TEST_P(WarpFastPath, MatchesPlainFormOverTheWholeBand) {
  const auto texels = labelledTexture();
  const auto& maps = realMaps();
  const std::uint32_t t = GetParam().ticks;
  const float theta = static_cast<float>(static_cast<core::Extended>(t) * 0.005L);
  const std::uint32_t off = (t >> 1) % 256;
  std::vector<std::uint32_t> plain(core::kBandPixels);
  drawWarpReference(plain.data(), texels.data(), maps.warpMapU.data(), maps.warpMapV.data(), theta, off);
  for (const FastForm& form : kFastForms) {
    std::vector<std::uint32_t> fast(core::kBandPixels);
    form.draw(fast.data(), texels.data(), maps.warpMapU.data(), maps.warpMapV.data(), theta, off);
    for (std::size_t i = 0; i < core::kBandPixels; ++i)
      ASSERT_EQ(fast[i], plain[i]) << form.name << " pixel " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(SeveralAngles, WarpFastPath,
                         ::testing::Values(AngleCase{0}, AngleCase{1}, AngleCase{157}, AngleCase{314},
                                           AngleCase{1000}, AngleCase{4321}, AngleCase{65535},
                                           AngleCase{1234567}));

// Map values placed exactly on .5 boundaries and next to them take the plain form's rounding.
TEST(Warp, TiesAndNearTiesRoundLikeThePlainForm) {
  const auto texels = labelledTexture();
  std::vector<float> u(core::kBandPixels), v(core::kBandPixels);
  for (std::size_t i = 0; i < core::kBandPixels; ++i) {
    const float half = static_cast<float>(static_cast<int>(i % 401) - 200) + 0.5f;
    u[i] = (i % 3 == 0) ? half : std::nextafter(half, (i % 3 == 1) ? 1e9f : -1e9f);
    v[i] = (i % 5 == 0) ? -half : std::nextafter(-half, (i % 2) ? 1e9f : -1e9f);
  }
  for (float theta : {0.0f, 0.005f, 1.5707964f, 3.1415927f}) {
    std::vector<std::uint32_t> plain(core::kBandPixels);
    drawWarpReference(plain.data(), texels.data(), u.data(), v.data(), theta, 7);
    for (const FastForm& form : kFastForms) {
      std::vector<std::uint32_t> fast(core::kBandPixels);
      form.draw(fast.data(), texels.data(), u.data(), v.data(), theta, 7);
      for (std::size_t i = 0; i < core::kBandPixels; ++i)
        ASSERT_EQ(fast[i], plain[i]) << form.name << " pixel " << i << " theta " << theta;
    }
  }
}

// Values the float form cannot decide (NaN, infinities, magnitudes where a float has no fraction
// left, tiny ones) are redone in extended precision, so they too give the plain form's bytes.
TEST(Warp, OutlandishMapValuesTakeThePlainFormsRounding) {
  const auto texels = labelledTexture();
  const float odd[] = {std::nanf(""), INFINITY, -INFINITY, 1e30f, -3.0e9f, 16777217.0f, 8388608.5f,
                       4194304.25f,   1e-30f,   -0.0f,     0.5f,  2.5f,    1e-45f,      123456.5f};
  constexpr std::size_t kOdd = std::size(odd);
  std::vector<float> u(core::kBandPixels), v(core::kBandPixels);
  for (std::size_t i = 0; i < core::kBandPixels; ++i) {
    u[i] = odd[i % kOdd];
    v[i] = odd[(i / kOdd) % kOdd];
  }
  for (float theta : {0.0f, 0.7f, 3.1415927f}) {
    std::vector<std::uint32_t> plain(core::kBandPixels);
    drawWarpReference(plain.data(), texels.data(), u.data(), v.data(), theta, 3);
    for (const FastForm& form : kFastForms) {
      std::vector<std::uint32_t> fast(core::kBandPixels);
      form.draw(fast.data(), texels.data(), u.data(), v.data(), theta, 3);
      for (std::size_t i = 0; i < core::kBandPixels; ++i)
        ASSERT_EQ(fast[i], plain[i]) << form.name << " pixel " << i << " theta " << theta << " u " << u[i]
                                     << " v " << v[i];
    }
  }
}

// At T = 0 (theta 0, no scroll) band pixel i shows column nearest(V) mod 256, row nearest(-U)
// mod 256, ties to even.
TEST(Warp, AngleZeroShowsNearestVAndMinusU) {
  const auto texels = labelledTexture();
  std::vector<float> u(core::kBandPixels, 0.0f), v(core::kBandPixels, 0.0f);
  u[0] = 2.5f;
  v[0] = 2.5f;  // a = 2, b = -2 -> row 254
  u[1] = -3.5f;
  v[1] = -0.5f;  // a = -0 -> 0, b = 4 (3.5 ties to 4)
  u[2] = 1.4f;
  v[2] = 300.6f;  // a = 301 -> 45, b = -1 -> 255
  std::vector<std::uint32_t> band(core::kBandPixels);
  drawWarp(band.data(), texels.data(), u.data(), v.data(), 0.0f, 0);
  EXPECT_EQ(band[0], 0xAB000000u | (254u << 8) | 2u);
  EXPECT_EQ(band[1], 0xAB000000u | (4u << 8) | 0u);
  EXPECT_EQ(band[2], 0xAB000000u | (255u << 8) | 45u);
  // The scroll moves the column only.
  drawWarp(band.data(), texels.data(), u.data(), v.data(), 0.0f, 255);
  EXPECT_EQ(band[0], 0xAB000000u | (254u << 8) | 1u);
}

// A row's size is its largest |U| + |V|: signs do not matter, a NaN is passed over, an infinity
// wins, and a row of zeros measures 0.
TEST(Warp, RowSizeIsTheLargestSumOfMagnitudes) {
  struct Case {
    const char* what;
    float u0, v0, u1, v1;
    float size;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {"zeros", 0.0f, 0.0f, 0.0f, -0.0f, 0.0f},
      {"negatives count by magnitude", -3.0f, 2.0f, 1.0f, 1.0f, 5.0f},
      {"the larger pixel wins", 1.0f, 1.0f, 100.25f, -0.5f, 100.75f},
      {"NaN passed over", nan, 1.0f, 2.0f, 2.0f, 4.0f},
      {"infinity wins", INFINITY, 1.0f, 2.0f, 2.0f, INFINITY},
  };
  for (const Case& c : cases) {
    std::vector<float> u(core::kBandPixels, 0.0f), v(core::kBandPixels, 0.0f);
    const std::size_t row = 123 * core::kFrameWidth;
    u[row + 7] = c.u0;
    v[row + 7] = c.v0;
    u[row + 639] = c.u1;
    v[row + 639] = c.v1;
    float sizes[core::kBandRows];
    measureWarpRows(u.data(), v.data(), sizes);
    EXPECT_EQ(sizes[123], c.size) << c.what;
    EXPECT_EQ(sizes[122], 0.0f) << c.what;
  }
}

// Map values where the float arithmetic itself rounds to the other integer than extended precision
// does (large |U| + |V|, where a float's error reaches 10^-4): the margin must send every one of
// them to the redo, so each form still gives the plain form's bytes.
TEST(Warp, ValuesWhoseFloatRoundingDisagreesAreRedone) {
  const auto texels = labelledTexture();
  constexpr float theta = 0.7f;
  const core::Extended s = core::extmath::sin(static_cast<core::Extended>(theta));
  const core::Extended c = core::extmath::cos(static_cast<core::Extended>(theta));
  const auto sf = static_cast<float>(s), cf = static_cast<float>(c);
  std::mt19937 random(5);
  std::uniform_real_distribution<float> spread(-1000.0f, 1000.0f);
  std::vector<float> u, v;
  // Only a float value within 10^-3 of a .5 boundary can disagree; those are checked in extended.
  const auto nearHalf = [](float f) { return std::fabs(f - std::nearbyint(f)) > 0.499f; };
  while (u.size() < 256) {
    const float x = spread(random), y = spread(random);
    const float a = x * sf + y * cf, b = y * sf - x * cf;
    if (!nearHalf(a) && !nearHalf(b)) continue;
    if (core::roundHalfEven(x * s + y * c) != static_cast<std::int32_t>(std::nearbyint(a)) ||
        core::roundHalfEven(y * s - x * c) != static_cast<std::int32_t>(std::nearbyint(b))) {
      u.push_back(x);
      v.push_back(y);
    }
  }
  std::vector<float> mapU(core::kBandPixels), mapV(core::kBandPixels);
  for (std::size_t i = 0; i < core::kBandPixels; ++i) {
    // one disagreeing pixel among ordinary ones in every group of eight
    const bool odd = i % 8 == 3;
    mapU[i] = odd ? u[i % u.size()] : static_cast<float>(i % 97) * 0.37f;
    mapV[i] = odd ? v[i % v.size()] : static_cast<float>(i % 89) * -0.41f;
  }
  std::vector<std::uint32_t> plain(core::kBandPixels);
  drawWarpReference(plain.data(), texels.data(), mapU.data(), mapV.data(), theta, 9);
  for (const FastForm& form : kFastForms) {
    std::vector<std::uint32_t> fast(core::kBandPixels);
    form.draw(fast.data(), texels.data(), mapU.data(), mapV.data(), theta, 9);
    for (std::size_t i = 0; i < core::kBandPixels; ++i)
      ASSERT_EQ(fast[i], plain[i]) << form.name << " pixel " << i << " u " << mapU[i] << " v " << mapV[i];
  }
}

}  // namespace
}  // namespace marovel::effects
