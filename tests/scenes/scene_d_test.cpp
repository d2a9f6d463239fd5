// scene_d_test.cpp: the morph schedule, the mosaic dissolve and the growing scale.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "effects/mosaic.hpp"
#include "engine3d/solid_mesh.hpp"
#include "scene_fixture.hpp"
#include "scenes/scenes.hpp"

namespace marovel::scenes {
namespace {

using testing::SceneFixture;

// A three-vertex mesh with one face, its vertices offset by k.
assets::Mesh smallMesh(float k) {
  assets::Mesh m;
  m.vertexCount = 3;
  m.faceCount = 1;
  // Each vertex moves by a different multiple of k, so the seven fixture meshes differ on every
  // axis and a blend of the wrong pair shows in any coordinate.
  m.vertices = {{10 + k, 0, 0, 0}, {0, 10 + 2 * k, 0, 0}, {0, 0, 10 - k, 0}};
  // The camera and projected arrays are sized to the three vertices, matching vertexCount.
  m.cameraVertices.resize(3);
  m.projectedVertices.resize(3);
  m.faces = {{0, 1, 2, 0}};
  return m;
}

struct SceneDFixture : SceneFixture {
  SceneDFixture() {
    // Offsets 0, 7, ..., 42: tkMeshes[6], for example, has first vertex x = 10 + 42 = 52 and last
    // vertex z = 10 - 42 = -32.
    for (int i = 0; i < 7; ++i) p->scenes.d.tkMeshes[i] = smallMesh(static_cast<float>(i * 7));
    p->scenes.d.tkWorkMesh = smallMesh(0);
    // From 0.01 one pass takes the scale to 0.11, as the first test expects.
    p->scenes.d.sceneDScale = 0.01f;
    // A hashed work frame makes every block of the expected mosaic depend on which pixels are
    // read.
    const auto pattern = testing::hashedBytes(core::kFrameBytes, 11);
    std::memcpy(p->workFrame->bytes(), pattern.data(), core::kFrameBytes);
    // The letterbox rows of workFrame are black.
    std::memset(p->workFrame->bytes(), 0, core::kBandOffsetBytes);
  }
};

TEST(SceneD, FirstPassTakesTheStartDissolvesWithBlocksOfThreeAndGrows) {
  SceneDFixture f;
  f.setTime(123000);       // clockTicks(50) = 6150
  f.p->sceneDTime = 6150;  // formed against sceneDStart = 0: large, no morph
  // Kept to show that the first pass leaves the work mesh's x and z alone.
  const auto workBefore = f.p->scenes.d.tkWorkMesh.vertices;
  drawSceneD(*f.p, f.screen());
  EXPECT_FALSE(f.p->scenes.d.sceneDStartPending);
  EXPECT_EQ(f.p->scenes.d.sceneDStart, 6150u);
  EXPECT_EQ(f.p->sceneTime, 6150u);
  EXPECT_EQ(f.p->scenes.d.sceneDMosaicCount, 1u);
  // The expected scale is summed in core::Extended and then rounded to float, the same way, so the
  // comparison can be exact.
  EXPECT_EQ(f.p->scenes.d.sceneDScale, static_cast<float>(static_cast<core::Extended>(0.01f) + 0.1L));
  EXPECT_FLOAT_EQ(f.p->scenes.d.sceneDScale, 0.11f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(f.p->scenes.d.tkWorkMesh.vertices[i].x, workBefore[i].x);
    EXPECT_EQ(f.p->scenes.d.tkWorkMesh.vertices[i].z, workBefore[i].z);
  }
  // spareFrame's band holds the first mosaic: blocks of 3 over rows 0..419, aligned to row 0.
  auto expected = std::make_unique<core::FrameBuffer>();
  effects::drawMosaic(640, 420, 3, 3, 0, 0, f.p->workFrame->pixels, expected->pixels);
  // Only blue, green and red are compared; the spare byte is masked off.
  for (std::size_t i = 0; i < core::kBandPixels; ++i)
    ASSERT_EQ(f.p->spareFrame->band()[i] & 0xFFFFFFu, expected->band()[i] & 0xFFFFFFu) << i;
  // Both clip rectangles are back at the viewport.
  EXPECT_EQ(f.p->clipRects.lineClip.xMin, 0);
  EXPECT_EQ(f.p->clipRects.spriteClip.yMax, 419);
}

TEST(SceneD, SixteenPassesThenTheBackgroundStays) {
  SceneDFixture f;
  f.p->scenes.d.sceneDStartPending = false;
  f.p->sceneDTime = 2000;
  // The dissolve's block size grows by 2 a pass: 3 on the first pass and 3 + 2 * 15 = 33 on the
  // sixteenth.
  for (int pass = 0; pass < 16; ++pass) drawSceneD(*f.p, f.screen());
  EXPECT_EQ(f.p->scenes.d.sceneDMosaicCount, 16u);
  auto expected = std::make_unique<core::FrameBuffer>();
  effects::drawMosaic(640, 420, 33, 33, 0, 0, f.p->workFrame->pixels, expected->pixels);
  for (std::size_t i = 0; i < core::kBandPixels; i += 7)
    ASSERT_EQ(f.p->spareFrame->band()[i] & 0xFFFFFFu, expected->band()[i] & 0xFFFFFFu) << i;
  // The 17th pass changes nothing in the background and the scale has stopped past 2.
  const auto spare = std::make_unique<core::FrameBuffer>(*f.p->spareFrame);
  for (int pass = 0; pass < 10; ++pass) drawSceneD(*f.p, f.screen());
  EXPECT_EQ(std::memcmp(spare->bandBytes(), f.p->spareFrame->bandBytes(), core::kBandBytes), 0);
  EXPECT_EQ(f.p->scenes.d.sceneDMosaicCount, 16u);
  // At 0.1 a pass the scale first reaches 2 after twenty passes (0.01 + 2.0 = 2.01); 26 unchecked
  // passes would give 2.61, so the upper bound shows that it stopped.
  EXPECT_GE(f.p->scenes.d.sceneDScale, 2.0f);
  EXPECT_LT(f.p->scenes.d.sceneDScale, 2.1f);
}

TEST(SceneD, NoMorphAtTime128) {
  SceneDFixture f;
  f.p->scenes.d.sceneDStartPending = false;
  // A value that no mesh holds, so any morph on this pass would overwrite it.
  f.p->scenes.d.tkWorkMesh.vertices[1] = {1.5f, -2.5f, 3.25f, 0.0f};
  f.p->sceneDTime = 128;
  drawSceneD(*f.p, f.screen());
  EXPECT_EQ(f.p->scenes.d.tkWorkMesh.vertices[1].x, 1.5f);
  EXPECT_EQ(f.p->scenes.d.tkWorkMesh.vertices[1].y, -2.5f);
  EXPECT_EQ(f.p->scenes.d.tkWorkMesh.vertices[1].z, 3.25f);
}

struct MorphCase {
  std::uint32_t t;
  int from;  // tkMeshes numbering, 1..7
  int to;
  std::int32_t step;
};

class SceneDMorph : public ::testing::TestWithParam<MorphCase> {};

TEST_P(SceneDMorph, BlendsThePairOfTheSpan) {
  SceneDFixture f;
  f.p->scenes.d.sceneDStartPending = false;
  f.p->sceneDTime = GetParam().t;
  drawSceneD(*f.p, f.screen());
  assets::Mesh want = smallMesh(0);
  // from and to are numbered from 1, hence the - 1; the reference blends the same pair at the same
  // step into a fresh mesh.
  engine3d::morphMesh(want, f.p->scenes.d.tkMeshes[GetParam().from - 1],
                      f.p->scenes.d.tkMeshes[GetParam().to - 1], GetParam().step);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(f.p->scenes.d.tkWorkMesh.vertices[i].x, want.vertices[i].x) << i;
    EXPECT_EQ(f.p->scenes.d.tkWorkMesh.vertices[i].y, want.vertices[i].y) << i;
    EXPECT_EQ(f.p->scenes.d.tkWorkMesh.vertices[i].z, want.vertices[i].z) << i;
  }
  // With the start already taken and left at 0, sceneTime equals sceneDTime.
  EXPECT_EQ(f.p->sceneTime, GetParam().t);
}

// The cases fit spans of 128: 700 = 5 * 128 + 60 blends meshes 6 and 7 at step 60, 800 = 6 * 128 +
// 32 runs back from 7 to 6, and 1535 = 11 * 128 + 127 ends on meshes 2 and 1.
INSTANTIATE_TEST_SUITE_P(Schedule, SceneDMorph,
                         ::testing::Values(MorphCase{0, 1, 2, 0}, MorphCase{130, 2, 3, 2},
                                           MorphCase{700, 6, 7, 60}, MorphCase{800, 7, 6, 32},
                                           MorphCase{1535, 2, 1, 127}));

TEST(SceneD, NoMorphFromTheEndOfTheCycle) {
  SceneDFixture f;
  f.p->scenes.d.sceneDStartPending = false;
  f.p->scenes.d.tkWorkMesh.vertices[0] = {9.0f, 8.0f, 7.0f, 0.0f};
  // 1536 = 12 * 128, one past the last scheduled case.
  f.p->sceneDTime = 1536;
  drawSceneD(*f.p, f.screen());
  EXPECT_EQ(f.p->scenes.d.tkWorkMesh.vertices[0].x, 9.0f);
}

}  // namespace
}  // namespace marovel::scenes
