// Whole-band pixel operations and mesh projection, to compare with BM_BandMemcpy.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "assets/mesh.hpp"
#include "core/frame_buffer.hpp"
#include "core/random.hpp"
#include "draw/blend.hpp"
#include "engine3d/camera.hpp"

namespace {

using namespace marovel;

// Fills the frame with 0x11223344 and blends a band of bytes all equal to 200 over it. It reports
// kBandBytes per pass, so the figure reads directly against BM_BandMemcpy.
void BM_BlendViewport(benchmark::State& state) {
  auto frame = std::make_unique<core::FrameBuffer>();
  std::vector<std::uint8_t> source(core::kBandBytes, 200);
  core::fillPixels(frame->pixels, core::kFramePixels, 0x11223344u);
  std::uint32_t factor = 1;
  for (auto _ : state) {
    draw::blendViewport(source.data(), *frame, factor);
    // The factor is stepped by an odd 37 and masked to 0..255, so it runs through all 256 values
    // every 256 passes (1, 38, 75, …, 223, then 260 & 255 = 4). The factor changes each pass
    // instead of repeating one value.
    factor = (factor + 37) & 255;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * core::kBandBytes);
}
BENCHMARK(BM_BlendViewport);

// Uses the same source, factor sequence and byte count as BM_BlendViewport, so the two figures
// compare form against form.
void BM_BlendViewportReference(benchmark::State& state) {
  auto frame = std::make_unique<core::FrameBuffer>();
  std::vector<std::uint8_t> source(core::kBandBytes, 200);
  std::uint32_t factor = 1;
  for (auto _ : state) {
    draw::blendViewportReference(source.data(), *frame, factor);
    factor = (factor + 37) & 255;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * core::kBandBytes);
}
BENCHMARK(BM_BlendViewportReference);

// Copies only the band part of one frame into another, kBandPixels pixels. It is counted as
// kBandBytes so it lines up with the plain memcpy baseline.
void BM_CopyPixelsBand(benchmark::State& state) {
  auto from = std::make_unique<core::FrameBuffer>();
  auto to = std::make_unique<core::FrameBuffer>();
  core::fillPixels(from->pixels, core::kFramePixels, 7);
  for (auto _ : state) {
    core::copyPixels(from->band(), to->band(), core::kBandPixels);
    // Marks the destination as used so the copy has a visible result.
    benchmark::DoNotOptimize(to->pixels);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * core::kBandBytes);
}
BENCHMARK(BM_CopyPixelsBand);

// 10,000 vertices spread in front of and around a moving camera.
struct ProjectionFixture {
  assets::Mesh mesh;
  engine3d::Camera camera{};
  ProjectionFixture() {
    // Linear congruential generator with a fixed seed, so every run builds the same 10,000
    // vertices.
    std::uint32_t seed = 7;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      // seed >> 8 keeps 24 bits; dividing by 2^24 gives [0, 1), and scaling gives [-100, 100). For
      // example, 8388608 becomes 0.5 and then 0.
      return static_cast<float>(seed >> 8) / 16777216.0f * 200.0f - 100.0f;
    };
    for (int i = 0; i < 10000; ++i) mesh.vertices.push_back(core::Vector3{next(), next(), next(), 0});
    // vertexCount is set by hand, and both output arrays are sized to it, so each vertex has a
    // camera slot and a projected slot.
    mesh.vertexCount = 10000;
    mesh.cameraVertices.resize(10000);
    mesh.projectedVertices.resize(10000);
    camera.position = core::Vector3{10, 20, -150, 0};
    camera.target = core::Vector3{0, 0, 0, 0};
    camera.fieldOfView = 48.0024033f;
    camera.roll = 12;
    core::installMathOperations();  // the camera reaches the math through the tables
    // Runs after installMathOperations, so the camera is computed with the tables in place.
    engine3d::computeCamera(camera);
  }
};

void BM_ProjectMesh10k(benchmark::State& state) {
  // The fixture is built once outside the timed loop, so only the projection is timed, over the
  // same mesh and camera each pass.
  ProjectionFixture f;
  for (auto _ : state) {
    engine3d::projectMesh(f.mesh, f.camera);
    benchmark::DoNotOptimize(f.mesh.projectedVertices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}
BENCHMARK(BM_ProjectMesh10k);

// The two-at-a-time SSE2 form (what the browser runs on wasm SIMD128) and the one-at-a-time double
// form, to be read against BM_ProjectMesh10k.
void BM_ProjectMesh10kSse2(benchmark::State& state) {
  ProjectionFixture f;
  for (auto _ : state) {
    engine3d::projectMeshWith(core::SimdForm::kSse2, f.mesh, f.camera);
    benchmark::DoNotOptimize(f.mesh.projectedVertices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}
BENCHMARK(BM_ProjectMesh10kSse2);

void BM_ProjectMesh10kDouble(benchmark::State& state) {
  ProjectionFixture f;
  for (auto _ : state) {
    engine3d::projectMeshDouble(f.mesh, f.camera);
    benchmark::DoNotOptimize(f.mesh.projectedVertices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}
BENCHMARK(BM_ProjectMesh10kDouble);

void BM_ProjectMesh10kReference(benchmark::State& state) {
  ProjectionFixture f;
  for (auto _ : state) {
    engine3d::projectMeshReference(f.mesh, f.camera);
    benchmark::DoNotOptimize(f.mesh.projectedVertices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}
BENCHMARK(BM_ProjectMesh10kReference);

// 1,000 draws below 8 (the status panel's noise) a step, fast and plain form.
template <std::int32_t (*Below)(core::RandomGenerator&, std::int32_t)>
void randomDraws(benchmark::State& state) {
  // The seed is set once, and the generator's state carries across passes, so each pass draws a
  // fresh sequence.
  core::RandomGenerator random;
  random.randomSeed = 202;
  for (auto _ : state) {
    std::int32_t sum = 0;
    // The running sum is handed to DoNotOptimize so the 1,000 draws cannot be dropped.
    for (int i = 0; i < 1000; ++i) sum += Below(random, 8);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}
void BM_RandomBelow(benchmark::State& state) { randomDraws<core::randomBelow>(state); }
void BM_RandomBelowReference(benchmark::State& state) { randomDraws<core::randomBelowReference>(state); }
BENCHMARK(BM_RandomBelow);
BENCHMARK(BM_RandomBelowReference);

}  // namespace
