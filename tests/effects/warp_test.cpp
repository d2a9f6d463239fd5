// warp_test.cpp: scene E's warp, fast form against the plain extended form, and its picture
// at angle 0.
#include "effects/warp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "assets/images.hpp"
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
constexpr FastForm kFastForms[] = {
    {"drawWarp", drawWarp}, {"drawWarpSse2", drawWarpSse2}, {"drawWarpDouble", drawWarpDouble}};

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

}  // namespace
}  // namespace marovel::effects
