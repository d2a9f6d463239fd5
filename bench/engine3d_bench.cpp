// Drawing costs of the 3D engine, to be read against BM_BandMemcpy (one viewport band copy).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/clip.hpp"
#include "core/frame_buffer.hpp"
#include "core/math.hpp"
#include "core/tables.hpp"
#include "draw/glow.hpp"
#include "draw/raster.hpp"
#include "draw/sprite_scale.hpp"
#include "engine3d/solid_mesh.hpp"
#include "engine3d/twist.hpp"

namespace {

using namespace marovel;

std::unique_ptr<core::FrameBuffer> benchFrame() {
  auto frame = std::make_unique<core::FrameBuffer>();
  std::memset(frame->pixels, 0x20, sizeof(frame->pixels));
  return frame;
}

std::vector<std::uint8_t> flareImage() {
  std::vector<std::uint8_t> image(128 * 128 * 4);
  for (std::size_t k = 0; k < image.size(); ++k) image[k] = static_cast<std::uint8_t>((k * 7) >> 4);
  return image;
}

// One flare scaled to a 256 x 256 box (half size 128) in the middle of the band.
template <bool kReference>
void scaledSprite(benchmark::State& state) {
  auto frame = benchFrame();
  const std::vector<std::uint8_t> image = flareImage();
  const core::ShadeTable& shade = core::sharedShadeTable();
  for (auto _ : state) {
    if (kReference)
      draw::drawScaledSpriteReference(*frame, shade, image.data(), 320, 240, 128, 128, 128, 128, 200);
    else
      draw::drawScaledSprite(*frame, shade, image.data(), 320, 240, 128, 128, 128, 128, 200);
    benchmark::ClobberMemory();
  }
}
void BM_DrawScaledSprite(benchmark::State& state) { scaledSprite<false>(state); }
void BM_DrawScaledSpriteReference(benchmark::State& state) { scaledSprite<true>(state); }
BENCHMARK(BM_DrawScaledSprite);
BENCHMARK(BM_DrawScaledSpriteReference);

// A diagonal glow line 200 pixels long (201 dots).
void BM_DrawGlowLine(benchmark::State& state) {
  auto frame = benchFrame();
  const core::ShadeTable& shade = core::sharedShadeTable();
  const std::int32_t x0 = 100 * 65536 + 12345, y0 = 100 * 65536 + 54321;
  const std::int32_t x1 = x0 + 160 * 65536, y1 = y0 + 120 * 65536;  // 200 pixels
  for (auto _ : state) {
    draw::drawGlowLine(*frame, shade, x0, y0, 0x4000, x1, y1, 0xFFFF);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawGlowLine);

// 1,000 glow lines as a wire flight draws them: two in three shorter than 16 pixels, the others up
// to 400, some running off the band; through each walker (0 dot by dot, 1 SSE2, 2 AVX2).
void BM_DrawGlowLinesWith(benchmark::State& state) {
  auto frame = benchFrame();
  const core::ShadeTable& shade = core::sharedShadeTable();
  const auto walker = static_cast<core::SimdForm>(state.range(0));
  struct Line {
    std::int32_t x0, y0, x1, y1, i0, i1;
  };
  std::vector<Line> lines;
  std::uint32_t seed = 5;
  auto next = [&seed](std::uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::int32_t>((seed >> 8) % range);
  };
  for (int k = 0; k < 1000; ++k) {
    const std::int32_t reach = k % 3 == 2 ? 16 + next(384) : 2 + next(14);
    const std::int32_t x0 = next(640 << 16), y0 = (40 << 16) + next(400 << 16);
    const std::int32_t dx = next(2 * reach << 16) - (reach << 16), dy = next(2 * reach << 16) - (reach << 16);
    lines.push_back({x0, y0, x0 + dx, y0 + dy, next(0xFFFF), next(0xFFFF)});
  }
  for (auto _ : state) {
    for (const Line& l : lines)
      draw::drawGlowLineWith(walker, *frame, shade, l.x0, l.y0, l.i0, l.x1, l.y1, l.i1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawGlowLinesWith)->Arg(0)->Arg(1)->Arg(2);

// A 100 x 100 depth-tested quad with a depth slope across and down. Each pass draws it one unit
// nearer than the last, so every pass writes every pixel and its depth.
template <bool kReference>
void depthQuad(benchmark::State& state) {
  auto frame = benchFrame();
  auto depth = std::make_unique<core::DepthBuffer>();
  core::clearDepthBuffer(*depth, 0xFFFFFFFFu);
  auto edges = std::make_unique<draw::EdgeTable>();
  std::int32_t lift = 2000000000;
  for (auto _ : state) {
    if (--lift < 0) {
      lift = 2000000000;
      core::clearDepthBuffer(*depth, 0xFFFFFFFFu);
    }
    const draw::ScreenVertex a{200 * 65536, 150 * 65536, lift + 4000, 0};
    const draw::ScreenVertex b{300 * 65536, 150 * 65536, lift + 9000, 0};
    const draw::ScreenVertex c{300 * 65536, 250 * 65536, lift + 12000, 0};
    const draw::ScreenVertex d{200 * 65536, 250 * 65536, lift + 7000, 0};
    if (kReference)
      draw::fillDepthQuadReference(*frame, *depth, *edges, a, b, c, d, 0x00336699);
    else
      draw::fillDepthQuad(*frame, *depth, *edges, a, b, c, d, 0x00336699);
    benchmark::ClobberMemory();
  }
}
void BM_FillDepthQuad(benchmark::State& state) { depthQuad<false>(state); }
void BM_FillDepthQuadReference(benchmark::State& state) { depthQuad<true>(state); }
BENCHMARK(BM_FillDepthQuad);
BENCHMARK(BM_FillDepthQuadReference);

// A ball of 3,920 faces (40 rings of 49 quads, each split in two) 180 units across, the size of
// scene D's objects, turned to the angle 37 and projected at full size as the scene does.
assets::Mesh benchBall() {
  constexpr int kRings = 40, kSegments = 49;
  assets::Mesh mesh;
  for (int r = 0; r <= kRings; ++r) {
    const double theta = 3.14159265358979 * r / kRings;
    for (int s = 0; s < kSegments; ++s) {
      const double phi = 2 * 3.14159265358979 * s / kSegments;
      const double radius = 90 + 12 * std::sin(5 * phi) * std::sin(3 * theta);
      mesh.vertices.push_back({static_cast<float>(radius * std::sin(theta) * std::cos(phi)),
                               static_cast<float>(radius * std::cos(theta)),
                               static_cast<float>(radius * std::sin(theta) * std::sin(phi)), 0});
    }
  }
  for (int r = 0; r < kRings; ++r) {
    for (int s = 0; s < kSegments; ++s) {
      const int a = r * kSegments + s, b = r * kSegments + (s + 1) % kSegments;
      const int c = a + kSegments, d = b + kSegments;
      mesh.faces.push_back({a, b, c, 0});
      mesh.faces.push_back({b, d, c, 0});
    }
  }
  mesh.vertexCount = static_cast<std::int32_t>(mesh.vertices.size());
  mesh.faceCount = static_cast<std::int32_t>(mesh.faces.size());
  mesh.cameraVertices.resize(mesh.vertices.size());
  mesh.projectedVertices.resize(mesh.vertices.size());
  engine3d::rotateProjectMesh(mesh, 37.0f, 37.0f, 37.0f, 320, 240, 2.01f);
  return mesh;
}

// Scene D's solid drawing of the ball: depth keys, sort, fills and outlines.
template <bool kReference>
void solidMesh(benchmark::State& state) {
  auto frame = benchFrame();
  auto tables = std::make_unique<engine3d::SolidMeshTables>();
  const assets::Mesh mesh = benchBall();
  for (auto _ : state) {
    if (kReference)
      engine3d::drawSolidMeshReference(mesh, *frame, *tables, core::kViewportClip);
    else
      engine3d::drawSolidMesh(mesh, *frame, *tables, core::kViewportClip);
    benchmark::ClobberMemory();
  }
}
void BM_DrawSolidMesh(benchmark::State& state) { solidMesh<false>(state); }
void BM_DrawSolidMeshReference(benchmark::State& state) { solidMesh<true>(state); }
BENCHMARK(BM_DrawSolidMesh);
BENCHMARK(BM_DrawSolidMeshReference);

// The depth sort of the ball's 3,920 face keys (the sums of their three depths): the radix sort
// with its check, and the quicksort it stands in for.
template <bool kQuicksort>
void sortFaces(benchmark::State& state) {
  const assets::Mesh mesh = benchBall();
  auto tables = std::make_unique<engine3d::SolidMeshTables>();
  const std::int32_t count = mesh.faceCount;
  std::vector<float> keys;
  for (const assets::MeshFace& f : mesh.faces) {
    keys.push_back(static_cast<float>(static_cast<core::Extended>(mesh.cameraVertices[f.a].z) +
                                      mesh.cameraVertices[f.b].z + mesh.cameraVertices[f.c].z));
  }
  for (auto _ : state) {
    for (std::int32_t k = 0; k < count; ++k) {
      tables->faceOrder[k] = k;
      tables->faceDepth[k] = keys[static_cast<std::size_t>(k)];
    }
    if (kQuicksort)
      engine3d::sortFacesByDepth(*tables, 0, count - 1);
    else
      engine3d::sortFacesByDepthRadix(*tables, count);
    benchmark::ClobberMemory();
  }
}
void BM_SortFacesRadix(benchmark::State& state) { sortFaces<false>(state); }
void BM_SortFacesQuicksort(benchmark::State& state) { sortFaces<true>(state); }
BENCHMARK(BM_SortFacesRadix);
BENCHMARK(BM_SortFacesQuicksort);

// Turning and projecting the ball's vertices, as scene D does every frame (kPlain: every value in
// extended precision; else the double form).
template <bool kPlain>
void rotateProject(benchmark::State& state) {
  assets::Mesh mesh = benchBall();
  float angle = 0;
  for (auto _ : state) {
    if (kPlain)
      engine3d::rotateProjectMeshReference(mesh, angle, angle, angle, 320, 240, 2.01f);
    else
      engine3d::rotateProjectMeshDouble(mesh, angle, angle, angle, 320, 240, 2.01f);
    angle += 0.5f;
    benchmark::ClobberMemory();
  }
}
void BM_RotateProjectMeshDouble(benchmark::State& state) { rotateProject<false>(state); }
void BM_RotateProjectMeshPlain(benchmark::State& state) { rotateProject<true>(state); }
BENCHMARK(BM_RotateProjectMeshDouble);
BENCHMARK(BM_RotateProjectMeshPlain);

// Blending two of the ball's shapes, as scene D's morph does every frame.
template <bool kPlain>
void morph(benchmark::State& state) {
  const assets::Mesh from = benchBall();
  assets::Mesh to = benchBall(), target = benchBall();
  for (core::Vector3& v : to.vertices) v = {v.y * 1.3f, v.z * 0.7f, v.x * 1.1f, 0.0f};
  std::int32_t t = 0;
  for (auto _ : state) {
    if (kPlain)
      engine3d::morphMeshReference(target, from, to, t);
    else
      engine3d::morphMeshDouble(target, from, to, t);
    t = (t + 1) & 127;
    benchmark::ClobberMemory();
  }
}
void BM_MorphMeshDouble(benchmark::State& state) { morph<false>(state); }
void BM_MorphMeshPlain(benchmark::State& state) { morph<true>(state); }
BENCHMARK(BM_MorphMeshDouble);
BENCHMARK(BM_MorphMeshPlain);

// The emblem's twist over the ball at half size, the angles moving on each frame as scene G's do
// (b * distance + a, so vertices at one distance share an angle).
std::unique_ptr<engine3d::TwistObject> benchTwist() {
  core::installMathOperations();  // the camera reaches the math through the tables
  auto object = std::make_unique<engine3d::TwistObject>();
  object->rest = benchBall();
  for (core::Vector3& v : object->rest.vertices) v = {v.x * 0.5f, v.y * 0.5f, v.z * 0.5f, 0.0f};
  object->twisted = object->rest;
  engine3d::setUpTwistObject(*object);
  return object;
}

template <bool kPlain>
void twist(benchmark::State& state) {
  auto object = benchTwist();
  float a = 14.0f;
  for (auto _ : state) {
    if (kPlain)
      engine3d::twistObjectReference(*object, a, 0.011f);
    else
      engine3d::twistObjectDouble(*object, a, 0.011f);
    a += 0.007f;
    benchmark::ClobberMemory();
  }
}
void BM_TwistObjectDouble(benchmark::State& state) { twist<false>(state); }
void BM_TwistObjectPlain(benchmark::State& state) { twist<true>(state); }
BENCHMARK(BM_TwistObjectDouble);
BENCHMARK(BM_TwistObjectPlain);

// The line ends of the twisted ball's vertices, as drawTwistObject places them.
template <bool kPlain>
void twistEnds(benchmark::State& state) {
  auto object = benchTwist();
  engine3d::twistObject(*object, 1.0f, 0.011f);
  engine3d::projectMesh(object->twisted, object->camera);
  for (auto _ : state) {
    if (kPlain)
      engine3d::placeTwistEndsReference(*object);
    else
      engine3d::placeTwistEndsDouble(*object);
    benchmark::ClobberMemory();
  }
}
void BM_PlaceTwistEndsDouble(benchmark::State& state) { twistEnds<false>(state); }
void BM_PlaceTwistEndsPlain(benchmark::State& state) { twistEnds<true>(state); }
BENCHMARK(BM_PlaceTwistEndsDouble);
BENCHMARK(BM_PlaceTwistEndsPlain);

}  // namespace
