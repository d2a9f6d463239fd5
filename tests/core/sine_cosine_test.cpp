// The double sine and cosine: within their stated bound of the extended ones over the range they
// take, and refusing the arguments beyond it.
#include "core/sine_cosine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/extended.hpp"

namespace marovel::core {
namespace {

struct ArgumentCase {
  const char* name;
  float low, high;  // random arguments in this range, beside the listed ones
  std::vector<float> listed;
};

// The floats next to x (two either side) and x itself.
void addNeighbours(std::vector<float>& out, float x) {
  const float down = std::nextafter(x, -1e30f), up = std::nextafter(x, 1e30f);
  for (float v : {std::nextafter(down, -1e30f), down, x, up, std::nextafter(up, 1e30f)}) out.push_back(v);
}

class SineCosineDouble : public ::testing::TestWithParam<ArgumentCase> {};

// The analysis gives 2^-49; a quarter of the bound (2^-48) leaves room for the rounding of the
// extended value to double in the comparison.
TEST_P(SineCosineDouble, StaysWithinAQuarterOfItsBound) {
  const ArgumentCase& c = GetParam();
  std::vector<float> arguments = c.listed;
  std::uint64_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const double t = static_cast<double>(state >> 11) * 0x1p-53;
    arguments.push_back(static_cast<float>(c.low + (c.high - c.low) * t));
  }
  for (float x : arguments) {
    double sine = 2, cosine = 2;
    ASSERT_TRUE(sineCosineDouble(x, sine, cosine)) << x;
    const auto exactSine = static_cast<double>(extmath::sin(static_cast<Extended>(x)));
    const auto exactCosine = static_cast<double>(extmath::cos(static_cast<Extended>(x)));
    EXPECT_LE(std::fabs(sine - exactSine), kSineCosineDoubleError / 4) << x;
    EXPECT_LE(std::fabs(cosine - exactCosine), kSineCosineDoubleError / 4) << x;
  }
}

std::vector<float> quadrantEdges(int count, float step) {
  std::vector<float> out;
  for (int k = -count; k <= count; ++k)
    addNeighbours(out, static_cast<float>(k * step * 0.78539816339744830962));
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, SineCosineDouble,
    ::testing::Values(ArgumentCase{"small", -1.0f, 1.0f, {0.0f, -0.0f, 1e-45f, -1e-45f, 1e-20f, 1e-8f, 0.5f}},
                      ArgumentCase{"quadrantEdges", -4.0f, 4.0f, quadrantEdges(200, 1.0f)},
                      ArgumentCase{"farQuadrantEdges", -1e4f, 1e4f, quadrantEdges(300, 97.0f)},
                      ArgumentCase{"sceneAngles", -5.0f, 400.0f, {}},
                      ArgumentCase{"nearTheLimit", 500000.0f, 524287.97f, {524287.97f, -524287.97f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SineCosineDouble, RefusesArgumentsBeyondItsRange) {
  const float inf = std::numeric_limits<float>::infinity();
  for (float x : {0x1p19f, -0x1p19f, 1e30f, inf, -inf, std::numeric_limits<float>::quiet_NaN()}) {
    double sine = 7, cosine = 7;
    EXPECT_FALSE(sineCosineDouble(x, sine, cosine)) << x;
    EXPECT_EQ(sine, 7);
    EXPECT_EQ(cosine, 7);
  }
}

}  // namespace
}  // namespace marovel::core
