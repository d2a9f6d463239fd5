// The twisted emblem: the rest distances, the twist itself and what reaches the mask.
#include "engine3d/twist.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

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
