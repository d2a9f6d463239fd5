// The solid object: morphing, rotation and projection, the depth sort, shading and culling.
#include "engine3d/solid_mesh.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive/directory.hpp"
#include "core/exact.hpp"
#include "draw/draw_fixture.hpp"
#include "test_paths.hpp"

namespace marovel::engine3d {
namespace {

using testing::blackFrame;
using testing::byteAt;

assets::Mesh screenMesh(const std::vector<core::Vector3>& screen,
                        const std::vector<assets::MeshFace>& faces) {
  assets::Mesh mesh;
  mesh.vertexCount = static_cast<std::int32_t>(screen.size());
  mesh.faceCount = static_cast<std::int32_t>(faces.size());
  mesh.vertices = screen;
  mesh.cameraVertices = screen;
  mesh.projectedVertices.resize(screen.size());
  mesh.faces = faces;
  return mesh;
}

struct SortCase {
  const char* name;
  std::vector<float> depths;
};

class DepthSort : public ::testing::TestWithParam<SortCase> {};

TEST_P(DepthSort, PutsTheDeepestFirstAndKeepsOrderAndDepthTogether) {
  const std::vector<float>& depths = GetParam().depths;
  auto tables = std::make_unique<SolidMeshTables>();
  const int n = static_cast<int>(depths.size());
  for (int i = 0; i < n; ++i) {
    tables->faceOrder[i] = i;
    tables->faceDepth[i] = depths[static_cast<std::size_t>(i)];
  }
  sortFacesByDepth(*tables, 0, n - 1);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(tables->faceDepth[i], depths[static_cast<std::size_t>(tables->faceOrder[i])]) << i;
    if (i > 0) {
      EXPECT_GE(tables->faceDepth[i - 1], tables->faceDepth[i]) << i;
    }
  }
}

std::vector<float> longList() {
  std::vector<float> v;
  testing::TestRandom random{99};
  for (int i = 0; i < 4000; ++i) v.push_back(static_cast<float>(random.range(-300, 300)) * 0.5f);
  return v;
}

INSTANTIATE_TEST_SUITE_P(Lists, DepthSort,
                         ::testing::Values(SortCase{"three", {5, 1, 3}}, SortCase{"one", {7}},
                                           SortCase{"equalKeys", {2, 2, 2, 1, 2}},
                                           SortCase{"ascending", {1, 2, 3, 4, 5, 6, 7, 8}},
                                           SortCase{"full", longList()}),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeySpread {
  const char* name;
  int values;    // keys are drawn from this many distinct values (ties when few)
  int specials;  // keys replaced by NaN, infinities and signed zeros
};

class DepthSortScans : public ::testing::TestWithParam<KeySpread> {};

// The four-at-a-time scans against the one-at-a-time ones: the same permutation, equal keys
// included, over whole tables and over sub-ranges of all sizes.
TEST_P(DepthSortScans, MatchTheSingleKeyScansExactly) {
  const KeySpread& c = GetParam();
  testing::TestRandom random{static_cast<std::uint64_t>(c.values) * 13 + c.specials};
  auto fast = std::make_unique<SolidMeshTables>();
  auto plain = std::make_unique<SolidMeshTables>();
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 0.0f, -0.0f};
  for (int round = 0; round < 120; ++round) {
    const int lo = round % 3 == 0 ? 0 : random.range(0, 40);
    const int hi = round < 8 ? kMaxSortedFaces - 1
                             : random.range(lo, std::min(kMaxSortedFaces - 1, lo + 1 + round * 30));
    for (int k = 0; k < kMaxSortedFaces; ++k) {
      float key = static_cast<float>(random.range(0, c.values - 1)) * 0.75f - 100.0f;
      if (round % 5 == 1) key = static_cast<float>(k);       // ascending
      if (round % 5 == 2) key = static_cast<float>(-k / 3);  // descending with ties
      fast->faceDepth[k] = plain->faceDepth[k] = key;
      fast->faceOrder[k] = plain->faceOrder[k] = k;
    }
    for (int k = 0; k < c.specials; ++k) {
      const int at = random.range(lo, hi);
      fast->faceDepth[at] = plain->faceDepth[at] = specials[random.range(0, 4)];
    }
    sortFacesByDepth(*fast, lo, hi);
    sortFacesByDepthReference(*plain, lo, hi);
    ASSERT_EQ(std::memcmp(fast->faceOrder, plain->faceOrder, sizeof(fast->faceOrder)), 0) << round;
    ASSERT_EQ(std::memcmp(fast->faceDepth, plain->faceDepth, sizeof(fast->faceDepth)), 0) << round;
  }
}

// The radix sort against the quicksort on whole tables of every size class: with distinct keys it
// must give the one descending order, with equal keys, NaNs or both zeros the quicksort's own.
TEST_P(DepthSortScans, RadixSortMatchesTheQuicksort) {
  const KeySpread& c = GetParam();
  testing::TestRandom random{static_cast<std::uint64_t>(c.values) * 31 + c.specials};
  auto fast = std::make_unique<SolidMeshTables>();
  auto plain = std::make_unique<SolidMeshTables>();
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 0.0f, -0.0f};
  const int sizes[] = {0, 1, 2, 3, 17, 256, 1000, kMaxSortedFaces};
  for (int round = 0; round < 64; ++round) {
    const int count = sizes[round % 8];
    for (int k = 0; k < count; ++k) {
      float key = static_cast<float>(random.range(0, c.values - 1)) * 0.75f - 100.0f;
      // Distinct keys (k times an odd number is a permutation modulo 2^20), and keys across the
      // whole exponent range, both signs, so that every digit of the sort varies.
      if (round % 4 == 1)
        key = static_cast<float>((static_cast<std::uint32_t>(k) * 2654435761u) % (1u << 20)) - 9999.5f;
      if (round % 4 == 3) key = std::ldexp(key, random.range(-140, 100));
      fast->faceDepth[k] = plain->faceDepth[k] = key;
      // Positions that do not hold their own face index, as after an earlier sort.
      fast->faceOrder[k] = plain->faceOrder[k] = (k * 7 + round) % std::max(count, 1);
    }
    for (int k = 0; k < c.specials && count > 0; ++k) {
      const int at = random.range(0, count - 1);
      fast->faceDepth[at] = plain->faceDepth[at] = specials[random.range(0, 4)];
    }
    sortFacesByDepthRadix(*fast, count);
    if (count > 0) sortFacesByDepthReference(*plain, 0, count - 1);
    ASSERT_EQ(std::memcmp(fast->faceOrder, plain->faceOrder, sizeof(fast->faceOrder)), 0) << round;
    ASSERT_EQ(std::memcmp(fast->faceDepth, plain->faceDepth, sizeof(fast->faceDepth)), 0) << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, DepthSortScans,
                         ::testing::Values(KeySpread{"distinct", 1000000, 0}, KeySpread{"manyTies", 40, 0},
                                           KeySpread{"twoValues", 2, 0}, KeySpread{"allEqual", 1, 0},
                                           KeySpread{"specials", 500, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DrawSolidMesh, PaintsDeepestFirst) {
  // Three overlapping clockwise faces with depth sums 5, 1 and 3 (faces 0, 1, 2): the nearest (1)
  // ends on top, the middle one (3) over the deepest.
  std::vector<core::Vector3> v;
  std::vector<assets::MeshFace> faces;
  const float depth[3] = {5.0f / 3, 1.0f / 3, 1.0f};
  for (int f = 0; f < 3; ++f) {
    const float z = depth[f];
    const int s = 100 + 20 * f;  // face f covers x, y from s to s + 120
    v.push_back({float(s), float(s), z, 0});
    v.push_back({float(s + 120), float(s), z, 0});
    v.push_back({float(s), float(s + 120), z, 0});
    faces.push_back({3 * f, 3 * f + 1, 3 * f + 2, 0});
  }
  assets::Mesh mesh = screenMesh(v, faces);
  auto frame = blackFrame();
  auto tables = std::make_unique<SolidMeshTables>();
  drawSolidMesh(mesh, *frame, *tables, core::kViewportClip);
  EXPECT_EQ(tables->faceOrder[0], 0);
  EXPECT_EQ(tables->faceOrder[1], 2);
  EXPECT_EQ(tables->faceOrder[2], 1);
  // Pixel (150, 150) lies inside all three; it shows the colour of face 1 (depths round to 0).
  EXPECT_EQ(frame->pixels[150 * 640 + 150] & 0xFFFFFF, faceColour(faceShade(0)));
}

TEST(DrawSolidMesh, DepthZeroShadesTo128WithQuarterOutlines) {
  EXPECT_EQ(faceShade(0), 128);
  EXPECT_EQ(faceColour(128), (90u << 16) | (115u << 8) | 128u);
  assets::Mesh mesh = screenMesh({{100, 100, 0, 0}, {200, 100, 0, 0}, {100, 200, 0, 0}}, {{0, 1, 2, 0}});
  auto frame = blackFrame();
  auto tables = std::make_unique<SolidMeshTables>();
  drawSolidMesh(mesh, *frame, *tables, core::kViewportClip);
  EXPECT_EQ(frame->pixels[120 * 640 + 120], (90u << 16) | (115u << 8) | 128u);
  // The top edge is outlined: 32 added to the fill.
  EXPECT_EQ(byteAt(*frame, 150, 100, 0), 128 + 32);
  EXPECT_EQ(byteAt(*frame, 150, 100, 1), 115 + 32);
  EXPECT_EQ(byteAt(*frame, 150, 100, 2), 90 + 32);
}

struct CullCase {
  const char* name;
  std::vector<core::Vector3> corners;
  bool drawn;
};

class FaceCulling : public ::testing::TestWithParam<CullCase> {};

TEST_P(FaceCulling, DrawsOnlyClockwiseFacesWithACornerOnScreen) {
  assets::Mesh mesh = screenMesh(GetParam().corners, {{0, 1, 2, 0}});
  auto frame = blackFrame();
  auto tables = std::make_unique<SolidMeshTables>();
  drawSolidMesh(mesh, *frame, *tables, core::kViewportClip);
  EXPECT_EQ(testing::litPixels(*frame) > 0, GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, FaceCulling,
    ::testing::Values(CullCase{"clockwise", {{100, 100, 0, 0}, {110, 100, 0, 0}, {100, 110, 0, 0}}, true},
                      CullCase{
                          "counterClockwise", {{100, 100, 0, 0}, {100, 110, 0, 0}, {110, 100, 0, 0}}, false},
                      CullCase{"edgeOn", {{100, 100, 0, 0}, {110, 110, 0, 0}, {120, 120, 0, 0}}, false},
                      CullCase{"allRight", {{640, 100, 0, 0}, {700, 100, 0, 0}, {640, 160, 0, 0}}, false},
                      CullCase{"twoRight", {{600, 100, 0, 0}, {700, 100, 0, 0}, {640, 160, 0, 0}}, true},
                      CullCase{"allAbove", {{100, 0, 0, 0}, {200, 0, 0, 0}, {100, 59, 0, 0}}, false},
                      CullCase{"allBelow", {{100, 420, 0, 0}, {200, 420, 0, 0}, {100, 470, 0, 0}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawSolidMesh, MoreFacesThanTheSortTableDrawsTheFirstOnes) {
  std::vector<assets::MeshFace> faces(4100, assets::MeshFace{0, 1, 2, 0});
  faces[4050] = {0, 2, 1, 0};
  assets::Mesh mesh = screenMesh({{100, 100, 0, 0}, {110, 100, 0, 0}, {100, 110, 0, 0}}, faces);
  auto frame = blackFrame();
  auto tables = std::make_unique<SolidMeshTables>();
  drawSolidMesh(mesh, *frame, *tables, core::kViewportClip);
  EXPECT_TRUE(tables->overflowReported);
  EXPECT_GT(testing::litPixels(*frame), 0);
}

TEST(DrawSolidMesh, NoFacesDrawNothing) {
  assets::Mesh mesh = screenMesh({}, {});
  auto frame = blackFrame();
  auto tables = std::make_unique<SolidMeshTables>();
  drawSolidMesh(mesh, *frame, *tables, core::kViewportClip);
  EXPECT_EQ(testing::litPixels(*frame), 0);
}

// Draws the mesh with both forms over the same frame of random bytes (spare bytes included) and
// expects the same frame. (The fast form sorts only the faces it draws, so its sort table differs.)
void expectSameDrawing(const assets::Mesh& mesh, const core::ClipRect& clip, std::uint64_t seed) {
  auto fast = blackFrame();
  testing::TestRandom random{seed};
  for (std::uint32_t& p : fast->pixels) p = random.next() * 2654435761u;
  auto plain = std::make_unique<core::FrameBuffer>(*fast);
  auto fastTables = std::make_unique<SolidMeshTables>();
  auto plainTables = std::make_unique<SolidMeshTables>();
  drawSolidMesh(mesh, *fast, *fastTables, clip);
  drawSolidMeshReference(mesh, *plain, *plainTables, clip);
  EXPECT_TRUE(testing::sameFrames(*fast, *plain));
}

// A face that draws nothing can still decide the order of two that do: with keys 30, NaN and 0
// the quicksort leaves 0 before 30, so the nearer face is painted first and the deeper one over
// it. The fast form must paint them in that order too.
TEST(DrawSolidMesh, AnUndrawnFaceWithANanKeyKeepsTheQuicksortsOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<core::Vector3> v = {
      {100, 100, 30, 0},  {220, 100, 0, 0}, {100, 220, 0, 0},   // face 0, key 30
      {700, 100, nan, 0}, {800, 100, 0, 0}, {700, 200, 0, 0},   // face 1, off screen, key NaN
      {120, 120, 0, 0},   {240, 120, 0, 0}, {120, 240, 0, 0}};  // face 2, key 0
  const std::vector<assets::MeshFace> faces = {{0, 1, 2, 0}, {3, 4, 5, 0}, {6, 7, 8, 0}};
  expectSameDrawing(screenMesh(v, faces), core::kViewportClip, 5);
}

struct RandomMeshCase {
  const char* name;
  float xyLo, xyHi;  // screen positions
  float zLo, zHi;    // depths
  core::ClipRect clip;
  int faces;
  int specials;  // vertices replaced by NaN, infinities and values past the 32-bit range
};

class SolidMeshForms : public ::testing::TestWithParam<RandomMeshCase> {};

TEST_P(SolidMeshForms, FastFormMatchesThePlainFormOnRandomMeshes) {
  const RandomMeshCase& c = GetParam();
  testing::TestRandom random{static_cast<std::uint64_t>(c.faces) * 7919 + c.specials};
  auto value = [&](float lo, float hi) {
    // Whole numbers, halves (ties of the rounding) and arbitrary fractions.
    const float t = static_cast<float>(random.next()) / 2147483648.0f;
    const float v = lo + (hi - lo) * t;
    switch (random.next() % 3) {
      case 0:
        return std::round(v);
      case 1:
        return std::round(v) + 0.5f;
      default:
        return v;
    }
  };
  for (int round = 0; round < 4; ++round) {
    std::vector<core::Vector3> v(600);
    for (core::Vector3& p : v) p = {value(c.xyLo, c.xyHi), value(c.xyLo, c.xyHi), value(c.zLo, c.zHi), 0};
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              3e9f,
                              -3e9f,
                              2147483520.0f,
                              -2147483648.0f,
                              1e20f};
    for (int k = 0; k < c.specials; ++k) {
      core::Vector3& p = v[random.next() % v.size()];
      const float s = specials[random.next() % 8];
      (random.next() % 2 ? p.x : random.next() % 2 ? p.y : p.z) = s;
    }
    std::vector<assets::MeshFace> faces(static_cast<std::size_t>(c.faces));
    for (assets::MeshFace& f : faces) {
      // Small index gaps make neighbouring faces share corners, edges and depth sums.
      const std::int32_t a = random.range(0, 597);
      f = {a, a + random.range(1, 2), a + random.range(0, 2), 0};
    }
    expectSameDrawing(screenMesh(v, faces), c.clip, static_cast<std::uint64_t>(round));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, SolidMeshForms,
    ::testing::Values(RandomMeshCase{"onScreen", -20, 660, -50, 50, core::kViewportClip, 3000, 0},
                      RandomMeshCase{"deepAndNear", 0, 640, -1500, 1500, core::kViewportClip, 3000, 0},
                      RandomMeshCase{"narrowClip", 50, 600, -200, 200, core::ClipRect{200, 400, 60, 300},
                                     2000, 0},
                      RandomMeshCase{"farCorners", -40000, 40000, -3000, 3000, core::kViewportClip, 1500, 0},
                      RandomMeshCase{"specialValues", 0, 640, -300, 300, core::kViewportClip, 2000, 300},
                      RandomMeshCase{"equalDepths", 100, 500, 3, 3, core::kViewportClip, 3000, 0},
                      RandomMeshCase{"tooMany", 100, 500, -100, 100, core::kViewportClip, 4100, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The seven morph targets of the data set, morphed, rotated and projected as the scene does, over
// the range of angles, scales and morph steps it goes through.
TEST(SolidMeshForms, FastFormMatchesThePlainFormOnTheMorphTargets) {
  archive::ArchiveSystem files;
  const std::string archivePath = std::string(MAROVEL_BINARY_DIR) + "/data/marovel.yip";
  if (archive::mountArchive(files, archivePath, 0) == nullptr)
    GTEST_SKIP() << "no data set at " << archivePath;
  std::vector<assets::Mesh> targets(7);
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(
        assets::loadMesh(files, targets[static_cast<std::size_t>(i)], "tk" + std::to_string(i + 1) + "._3d"));
  }
  assets::Mesh work;
  ASSERT_TRUE(assets::loadMesh(files, work, "tk1._3d"));
  testing::TestRandom random{2024};
  for (int n = 0; n < 48; ++n) {
    const int from = random.range(0, 6), to = random.range(0, 6);
    morphMesh(work, targets[static_cast<std::size_t>(from)], targets[static_cast<std::size_t>(to)],
              random.range(0, 127));
    const float angle = static_cast<float>(random.range(0, 1000));
    const float scale = n < 8 ? 0.01f + 0.1f * static_cast<float>(n) : 2.01f + static_cast<float>(n % 3);
    rotateProjectMesh(work, angle, angle, angle, 320, 240, scale);
    expectSameDrawing(work, core::kViewportClip, static_cast<std::uint64_t>(n));
  }
}

// The double forms of the morph and the projection against their plain extended forms, bit for
// bit, over vertex sets that reach the awkward cases: values whose results sit on a tie between two
// floats (halves of odd multiples of the float spacing, at angle 0 and scale 1.5), tiny and huge
// coordinates, and random ones at the scene's scales.
struct DoubleFormCase {
  const char* name;
  float low, high;  // coordinate range; 0, 0 for the tie set
  float angle, scale;
};

class SolidMeshDoubleForms : public ::testing::TestWithParam<DoubleFormCase> {};

std::vector<core::Vector3> doubleFormVertices(const DoubleFormCase& c, std::uint64_t seed) {
  testing::TestRandom random{seed};
  std::vector<core::Vector3> v;
  for (int i = 0; i < 3000; ++i) {
    if (c.low == c.high) {
      // 1 + k 2^-23 times 1.5 lands halfway between floats for odd k; its neighbours just off it
      const float base = 1.0f + static_cast<float>(random.range(1, 4000) * 2 + 1) * 0x1p-23f;
      const float e = std::ldexp(base, random.range(-20, 20));
      const float pick[] = {e, std::nextafter(e, 0.0f), std::nextafter(e, 1e30f), -e, 0.0f, -0.0f, 1e-40f};
      v.push_back({pick[random.range(0, 6)], pick[random.range(0, 6)], pick[random.range(0, 6)], 0.0f});
    } else {
      const auto coordinate = [&] {
        return c.low + (c.high - c.low) * static_cast<float>(random.next() % 1000001u) / 1000000.0f;
      };
      v.push_back({coordinate(), coordinate(), coordinate(), 0.0f});
    }
  }
  return v;
}

TEST_P(SolidMeshDoubleForms, MorphAndProjectionGiveThePlainFormsBits) {
  const DoubleFormCase& c = GetParam();
  assets::Mesh from = screenMesh(doubleFormVertices(c, 1), {});
  assets::Mesh to = screenMesh(doubleFormVertices(c, 2), {});
  for (std::int32_t t : {0, 1, 63, 64, 127}) {
    assets::Mesh fast = screenMesh(doubleFormVertices(c, 3), {}), plain = fast;
    morphMeshDouble(fast, from, to, t);
    morphMeshReference(plain, from, to, t);
    for (std::size_t i = 0; i < fast.vertices.size(); ++i) {
      ASSERT_EQ(std::memcmp(&fast.vertices[i], &plain.vertices[i], sizeof(core::Vector3)), 0)
          << "morph t " << t << " vertex " << i << " from " << from.vertices[i].x << " to "
          << to.vertices[i].x;
    }
  }
  for (float angle : {c.angle, c.angle + 17.0f, c.angle + 90.0f}) {
    assets::Mesh fast = screenMesh(doubleFormVertices(c, 4), {}), plain = fast;
    rotateProjectMeshDouble(fast, angle, angle, angle, 320, 240, c.scale);
    rotateProjectMeshReference(plain, angle, angle, angle, 320, 240, c.scale);
    for (std::size_t i = 0; i < fast.vertices.size(); ++i) {
      ASSERT_EQ(std::memcmp(&fast.cameraVertices[i], &plain.cameraVertices[i], sizeof(core::Vector3)), 0)
          << "angle " << angle << " vertex " << i << " (" << fast.vertices[i].x << ", " << fast.vertices[i].y
          << ", " << fast.vertices[i].z << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Vertices, SolidMeshDoubleForms,
                         ::testing::Values(DoubleFormCase{"sceneScale", -120.0f, 120.0f, 37.0f, 2.01f},
                                           DoubleFormCase{"growing", -120.0f, 120.0f, 500.0f, 0.1f},
                                           DoubleFormCase{"ties", 0.0f, 0.0f, 0.0f, 1.5f},
                                           DoubleFormCase{"tiesTurned", 0.0f, 0.0f, 90.0f, 1.0f},
                                           DoubleFormCase{"tiny", -1e-30f, 1e-30f, 10.0f, 2.0f},
                                           DoubleFormCase{"huge", -3e37f, 3e37f, 10.0f, 2.0f},
                                           DoubleFormCase{"nearTheEye", -1100.0f, -900.0f, 0.0f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Morphs whose exact values sit on a tie between two floats or at zero, where the double form
// decides by the exactness of its steps: neighbouring floats halfway (t 64), a quarter and three
// quarters of the way across two float spacings, across powers of two, across zero, between the
// zeros, tiny and huge values, and far-apart magnitudes whose difference is not exact in double.
TEST(MorphMesh, DoubleFormMatchesThePlainFormOnTiesAndZeros) {
  std::vector<std::pair<float, float>> pairs;
  for (float base : {1.0f, 1.5f, 3.0f, 0x1.fffffep0f, 1e-38f, 1e-44f, 3e37f, 12345.678f, 0x1p-126f}) {
    for (int sign : {1, -1}) {
      const float a = base * static_cast<float>(sign);
      const float up = std::nextafter(a, 1e38f), down = std::nextafter(a, -1e38f);
      const float up2 = std::nextafter(up, 1e38f);
      pairs.insert(pairs.end(), {{a, up},
                                 {up, a},
                                 {a, down},
                                 {down, up},
                                 {a, up2},
                                 {a, -a},
                                 {a, 0.0f},
                                 {0.0f, a},
                                 {-0.0f, a},
                                 {a, a},
                                 {a, 2 * a},
                                 {a, a * 0x1p-40f},
                                 {a * 0x1p-40f, a}});
    }
  }
  pairs.insert(pairs.end(), {{0.0f, -0.0f}, {-0.0f, 0.0f}, {-0.0f, -0.0f}, {0.0f, 0.0f}});
  std::vector<core::Vector3> fromV, toV;
  for (const auto& [a, b] : pairs) {
    fromV.push_back({a, b, -a, 0});
    toV.push_back({b, a, -b, 0});
  }
  const assets::Mesh from = screenMesh(fromV, {}), to = screenMesh(toV, {});
  for (std::int32_t t = 0; t < 128; ++t) {
    assets::Mesh fast = screenMesh(fromV, {}), plain = fast;
    morphMeshDouble(fast, from, to, t);
    morphMeshReference(plain, from, to, t);
    for (std::size_t i = 0; i < fromV.size(); ++i) {
      ASSERT_EQ(std::memcmp(&fast.vertices[i], &plain.vertices[i], sizeof(core::Vector3)), 0)
          << "t " << t << " from " << fromV[i].x << " to " << toV[i].x;
    }
  }
}

// The portable rounding of the corners and depths against roundHalfEven: ties either way, the
// neighbours of ties, the ends of the 32-bit range and just past them, zeros, subnormals, infinities
// and NaN, then random floats of every magnitude.
TEST(RoundFloatPortable, MatchesRoundHalfEven) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> values = {0.0f,
                               -0.0f,
                               0.5f,
                               -0.5f,
                               1.5f,
                               -1.5f,
                               2.5f,
                               -2.5f,
                               1e-45f,
                               -1e-45f,
                               0x1.fffffep-2f,
                               -0x1.fffffep-2f,
                               8388607.5f,
                               -8388607.5f,
                               8388608.0f,
                               2147483520.0f,
                               -2147483520.0f,
                               2147483648.0f,
                               -2147483648.0f,
                               2147483904.0f,
                               -2147483904.0f,
                               3e9f,
                               -3e9f,
                               1e20f,
                               inf,
                               -inf,
                               std::numeric_limits<float>::quiet_NaN()};
  for (int k = -20; k <= 20; ++k) {
    const float tie = static_cast<float>(k) + 0.5f;
    values.insert(values.end(), {tie, std::nextafter(tie, -inf), std::nextafter(tie, inf)});
  }
  testing::TestRandom random{77};
  for (int i = 0; i < 200000; ++i) {
    const auto bits = static_cast<std::uint32_t>(random.next() * 2654435761u);
    values.push_back(std::bit_cast<float>(bits));
    values.push_back(std::ldexp(static_cast<float>(random.next() % 100000u) / 64.0f, random.range(-8, 20)));
  }
  for (float v : values) {
    ASSERT_EQ(roundFloatPortable(v), core::roundHalfEven(static_cast<core::Extended>(v))) << v;
  }
}

TEST(MorphMesh, BlendsFromTowardTo) {
  assets::Mesh from = screenMesh({{0, 10, -4, 7}, {1, 2, 3, 0}}, {});
  assets::Mesh to = screenMesh({{10, 20, 4, 9}, {1, 2, 3, 0}}, {});
  assets::Mesh target = screenMesh({{5, 5, 5, 42}, {0, 0, 0, 0}}, {});
  morphMesh(target, from, to, 0);
  EXPECT_EQ(target.vertices[0].x, 0.0f);
  EXPECT_EQ(target.vertices[0].y, 10.0f);
  EXPECT_EQ(target.vertices[0].w, 42.0f);  // w is not blended
  morphMesh(target, from, to, 64);
  EXPECT_EQ(target.vertices[0].x, 5.0f);
  EXPECT_EQ(target.vertices[0].y, 15.0f);
  EXPECT_EQ(target.vertices[0].z, 0.0f);
  // A morph target with fewer vertices limits the blend instead of being read past its end.
  assets::Mesh empty = screenMesh({}, {});
  morphMesh(target, from, empty, 10);
  EXPECT_EQ(target.vertices[0].x, 5.0f);
}

TEST(RotateProjectMesh, ZeroAnglesGiveThePlainPerspective) {
  assets::Mesh mesh = screenMesh({{100, -50, 200, 0}, {0, 0, 0, 0}, {-30, 40, -500, 0}}, {});
  rotateProjectMesh(mesh, 0, 0, 0, 320, 240, 1.0f);
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const core::Vector3& v = mesh.vertices[i];
    const core::Vector3& c = mesh.cameraVertices[i];
    EXPECT_EQ(c.x, static_cast<float>(static_cast<core::Extended>(v.x) * 900 / (v.z + 1000.0L) + 320)) << i;
    EXPECT_EQ(c.y, static_cast<float>(static_cast<core::Extended>(v.y) * 900 / (v.z + 1000.0L) + 240)) << i;
    EXPECT_EQ(c.z, v.z) << i;
  }
  EXPECT_EQ(mesh.cameraVertices[1].x, 320.0f);
  EXPECT_EQ(mesh.cameraVertices[2].x, 266.0f);  // -30 * 900 / 500 + 320
}

TEST(RotateProjectMesh, DepthIsUnscaledAndScreenIsScaled) {
  assets::Mesh mesh = screenMesh({{10, 0, 0, 0}}, {});
  rotateProjectMesh(mesh, 0, 0, 90, 0, 0, 2.0f);        // roll 90: x turns into -y
  EXPECT_NEAR(mesh.cameraVertices[0].y, -18.0f, 1e-4);  // -20 * 900 / 1000
  EXPECT_NEAR(mesh.cameraVertices[0].x, 0.0f, 1e-4);
  EXPECT_EQ(mesh.cameraVertices[0].z, 0.0f);
}

}  // namespace
}  // namespace marovel::engine3d
