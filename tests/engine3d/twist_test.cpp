// The twisted emblem: the rest distances, the twist itself and what reaches the mask.
#include "engine3d/twist.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/extended.hpp"
#include "draw/draw_fixture.hpp"

namespace marovel::engine3d {
namespace {

using testing::blackFrame;
using testing::shadeTable;

assets::Mesh emblem() {
  assets::Mesh mesh;
  mesh.vertices = {{-30, -20, 5, 0}, {40, -10, 0, 0}, {0, 35, -5, 0}, {10, 10, 0, 0}};
  mesh.vertexCount = 4;
  mesh.cameraVertices.resize(4);
  mesh.projectedVertices.resize(4);
  mesh.faces = {
      {0, 1, 2, assets::kEdgeAB}, {1, 2, 3, assets::kEdgeAB | assets::kEdgeBC}, {2, 0, 3, assets::kEdgeAB}};
  mesh.faceCount = 3;
  return mesh;
}

std::unique_ptr<TwistObject> object(const assets::Mesh& mesh) {
  auto o = std::make_unique<TwistObject>();
  o->rest = mesh;
  o->twisted = mesh;
  setUpTwistObject(*o);
  return o;
}

TEST(TwistObject, RestVerticesCarryTheirDistance) {
  auto o = object(emblem());
  EXPECT_EQ(o->rest.vertices[1].w, static_cast<float>(core::extmath::sqrt(core::Extended(1700))));
  EXPECT_NEAR(o->camera.distance, 136.01, 0.01);
  EXPECT_NEAR(static_cast<double>(o->camera.scaleX), 554.26, 0.01);
}

struct TwistCase {
  const char* name;
  float a, b;
};

class Twist : public ::testing::TestWithParam<TwistCase> {};

TEST_P(Twist, TurnsEachVertexByItsOwnAngle) {
  const TwistCase& c = GetParam();
  auto o = object(emblem());
  twistObject(*o, c.a, c.b);
  for (std::size_t i = 0; i < o->rest.vertices.size(); ++i) {
    const core::Vector3& r = o->rest.vertices[i];
    const core::Vector3& t = o->twisted.vertices[i];
    const core::Extended angle = static_cast<float>(core::Extended(c.b) * r.w + c.a);
    const double cos = static_cast<double>(core::extmath::cos(angle));
    const double sin = static_cast<double>(core::extmath::sin(angle));
    EXPECT_NEAR(t.x, cos * r.x - sin * r.y, 1e-4) << i;
    EXPECT_NEAR(t.y, sin * r.x + cos * r.y, 1e-4) << i;
    EXPECT_EQ(t.z, r.z) << i;
    // The distance from the z axis is kept.
    EXPECT_NEAR(std::hypot(t.x, t.y), std::hypot(r.x, r.y), 1e-3) << i;
  }
  if (c.a == 0 && c.b == 0) {
    for (std::size_t i = 0; i < o->rest.vertices.size(); ++i) {
      EXPECT_EQ(o->twisted.vertices[i].x, o->rest.vertices[i].x);
      EXPECT_EQ(o->twisted.vertices[i].y, o->rest.vertices[i].y);
    }
  }
}

// The remembered cosines and sines give the bits a fresh computation gives, whatever the memo
// already holds: one object twisted through many angles first (every slot taken, many overwritten)
// against a fresh one, and both against the exact expression.
TEST_P(Twist, RememberedAnglesGiveTheComputedBits) {
  const TwistCase& c = GetParam();
  assets::Mesh many = emblem();
  for (int i = 0; i < 600; ++i)
    many.vertices.push_back({static_cast<float>(i % 37) - 18.5f, static_cast<float>(i) * 0.25f, 1.0f, 0});
  many.vertexCount = static_cast<std::int32_t>(many.vertices.size());
  many.cameraVertices.resize(many.vertices.size());
  many.projectedVertices.resize(many.vertices.size());
  auto used = object(many), fresh = object(many);
  for (int k = 0; k < 50; ++k)
    twistObject(*used, 0.01f * static_cast<float>(k), 0.003f * static_cast<float>(k));
  twistObject(*used, c.a, c.b);
  twistObject(*fresh, c.a, c.b);
  for (std::size_t i = 0; i < many.vertices.size(); ++i) {
    const core::Vector3& r = fresh->rest.vertices[i];
    const core::Extended angle = static_cast<float>(core::Extended(c.b) * r.w + c.a);
    const core::Extended cos = core::extmath::cos(angle), sin = core::extmath::sin(angle);
    const auto x = static_cast<float>(cos * r.x - sin * r.y), y = static_cast<float>(sin * r.x + cos * r.y);
    EXPECT_EQ(__builtin_bit_cast(std::uint32_t, used->twisted.vertices[i].x),
              __builtin_bit_cast(std::uint32_t, x))
        << i;
    EXPECT_EQ(__builtin_bit_cast(std::uint32_t, used->twisted.vertices[i].y),
              __builtin_bit_cast(std::uint32_t, y))
        << i;
    EXPECT_EQ(__builtin_bit_cast(std::uint32_t, fresh->twisted.vertices[i].x),
              __builtin_bit_cast(std::uint32_t, x))
        << i;
    EXPECT_EQ(__builtin_bit_cast(std::uint32_t, fresh->twisted.vertices[i].y),
              __builtin_bit_cast(std::uint32_t, y))
        << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Angles, Twist,
                         ::testing::Values(TwistCase{"none", 0, 0}, TwistCase{"rigid", 1.25f, 0},
                                           TwistCase{"twisted", 0.3f, 0.018f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The double forms of the twist and of the line ends against their plain extended forms, bit for
// bit: a mesh of random vertices at the emblem's scale, with exact zeros, halves and the distances
// that put the angle on its own (b = 0), twisted through the scene's angles, angles far out
// (where the double sine and cosine reach their limit and the plain form takes over) and zero.
// The camera vertices are then replaced by a spread of depths and positions that reach the
// clamps of the brightness, a projection past the 32-bit range, NaN and near-ties of the rounding.
struct DoubleTwistCase {
  const char* name;
  float a, b;
};

class TwistDoubleForms : public ::testing::TestWithParam<DoubleTwistCase> {};

assets::Mesh randomEmblem(std::uint64_t seed) {
  testing::TestRandom random{seed};
  assets::Mesh mesh;
  for (int i = 0; i < 2000; ++i) {
    const auto coordinate = [&] {
      switch (random.next() % 4) {
        case 0:
          return static_cast<float>(random.range(-160, 160));
        case 1:
          return static_cast<float>(random.range(-320, 320)) + 0.5f;
        default:
          return static_cast<float>(random.range(-160000000, 160000000)) * 1e-6f;
      }
    };
    mesh.vertices.push_back({coordinate(), coordinate(), coordinate(), 0});
  }
  mesh.vertices.push_back({0, 0, 0, 0});
  mesh.vertexCount = static_cast<std::int32_t>(mesh.vertices.size());
  mesh.cameraVertices.resize(mesh.vertices.size());
  mesh.projectedVertices.resize(mesh.vertices.size());
  return mesh;
}

std::uint32_t bitsOf(float v) { return __builtin_bit_cast(std::uint32_t, v); }

TEST_P(TwistDoubleForms, TwistGivesThePlainFormsBits) {
  const DoubleTwistCase& c = GetParam();
  const assets::Mesh mesh = randomEmblem(static_cast<std::uint64_t>(bitsOf(c.a)) * 31 + bitsOf(c.b));
  auto fast = object(mesh), plain = object(mesh);
  for (int frame = 0; frame < 3; ++frame) {
    const float a = c.a + static_cast<float>(frame) * 0.007f;
    twistObjectDouble(*fast, a, c.b);
    twistObjectReference(*plain, a, c.b);
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
      const core::Vector3& f = fast->twisted.vertices[i];
      const core::Vector3& p = plain->twisted.vertices[i];
      ASSERT_EQ(bitsOf(f.x), bitsOf(p.x)) << "a " << a << " vertex " << i;
      ASSERT_EQ(bitsOf(f.y), bitsOf(p.y)) << "a " << a << " vertex " << i;
    }
  }
}

TEST_P(TwistDoubleForms, LineEndsGiveThePlainFormsBits) {
  const DoubleTwistCase& c = GetParam();
  auto fast = object(randomEmblem(7)), plain = object(randomEmblem(7));
  twistObjectReference(*fast, c.a, c.b);
  projectMesh(fast->twisted, fast->camera);
  std::vector<core::Vector3>& camera = fast->twisted.cameraVertices;
  // Depths around where the brightness reaches 0 (z = 255 * distance / 128) and near z = 1.
  const float zero = static_cast<float>(255.0 * fast->camera.distance / 128.0);
  testing::TestRandom random{bitsOf(c.a)};
  for (std::size_t i = 0; i < camera.size(); i += 2) {
    core::Vector3& v = camera[i];
    switch (random.next() % 6) {
      case 0:
        v.z = zero;
        for (int k = random.range(-3, 3); k != 0; k += k > 0 ? -1 : 1) v.z = std::nextafter(v.z, k * 1e30f);
        break;
      case 1:
        v.z = std::nextafter(1.0f, 2.0f) + static_cast<float>(random.range(0, 3)) * 0x1p-22f;
        break;
      case 2: {
        // Positions whose projection lands halfway between two floats near the centre column.
        const double q = (random.range(-4000, 4000) * 2 + 1) * 0x1p-24;
        v.x = static_cast<float>(q * v.z / (0.1 * static_cast<double>(fast->camera.scaleX)));
        break;
      }
      case 3:
        v.x = random.next() % 2 ? 3e9f : std::numeric_limits<float>::quiet_NaN();
        break;
      default:
        break;
    }
  }
  plain->twisted.cameraVertices = camera;
  placeTwistEndsDouble(*fast);
  placeTwistEndsReference(*plain);
  for (std::size_t i = 0; i < camera.size(); ++i) {
    if (!(camera[i].z > 1.0f)) continue;
    const TwistEnd& f = fast->ends[i];
    const TwistEnd& p = plain->ends[i];
    EXPECT_EQ(f.x, p.x) << i;
    EXPECT_EQ(f.y, p.y) << i;
    EXPECT_EQ(f.intensity, p.intensity) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Angles, TwistDoubleForms,
                         ::testing::Values(DoubleTwistCase{"none", 0, 0}, DoubleTwistCase{"rigid", 1.25f, 0},
                                           DoubleTwistCase{"scene", 23.1f, 0.018f},
                                           DoubleTwistCase{"sceneLate", 412.0f, -0.0137f},
                                           DoubleTwistCase{"far", 524200.0f, 0.5f},
                                           DoubleTwistCase{"beyond", -3e6f, 0.25f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DrawTwistObject, UntwistedDrawsTheRestShapeIntoTheMaskAndBlendsItsRectangle) {
  auto o = object(emblem());
  auto frame = blackFrame();
  auto mask = blackFrame();
  for (auto& p : mask->pixels) p = 0x00FFFFFF;  // white shows through, no lines yet
  drawTwistObject(*frame, *mask, *o, shadeTable(), 0, 0);
  EXPECT_GT(testing::litSpares(*mask), 50);
  // Light appears only inside the blend rectangle, and only where the mask has lines.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= 350 && x < 490 && y >= 258 && y < 386;
      if (!inside || (mask->pixels[y * 640 + x] >> 24) == 0) {
        EXPECT_EQ(frame->pixels[y * 640 + x], 0u) << x << "," << y;
      }
    }
  EXPECT_GT(testing::litPixels(*frame), 50);
}

TEST(DrawTwistObject, AFaceWithAVertexBehindTheCameraDrawsNothing) {
  assets::Mesh mesh = emblem();
  mesh.vertices[1] = {0, -200, 60, 0};  // behind the camera at (0, -130, 40)
  mesh.faces = {{0, 1, 2, assets::kEdgeAB}};
  mesh.faceCount = 1;
  auto o = object(mesh);
  auto frame = blackFrame();
  auto mask = blackFrame();
  drawTwistObject(*frame, *mask, *o, shadeTable(), 0, 0);
  EXPECT_EQ(testing::litSpares(*mask), 0);
}

}  // namespace
}  // namespace marovel::engine3d
