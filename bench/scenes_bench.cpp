// scenes_bench.cpp: scene E's warp: the AVX2 and the two-wide double forms against the plain
// Extended form.
// Figures are read against BM_BandMemcpy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "assets/images.hpp"
#include "core/frame_buffer.hpp"
#include "effects/warp.hpp"

namespace {

struct WarpInputs {
  marovel::assets::SphereTexture sphere;
  std::vector<std::uint32_t> texels = std::vector<std::uint32_t>(256 * 256);
  std::vector<std::uint32_t> band = std::vector<std::uint32_t>(marovel::core::kBandPixels);
  WarpInputs() {
    marovel::assets::buildWarpMaps(sphere);
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint32_t>(i * 2654435761u);
  }
};

WarpInputs& inputs() {
  static WarpInputs in;
  return in;
}

using WarpForm = void (*)(std::uint32_t*, const std::uint32_t*, const float*, const float*, float,
                          std::uint32_t);

// One form of the warp at a turning angle and scroll, as scene E draws it.
void runWarp(benchmark::State& state, WarpForm form) {
  WarpInputs& in = inputs();
  std::uint32_t t = 0;
  for (auto _ : state) {
    form(in.band.data(), in.texels.data(), in.sphere.warpMapU.data(), in.sphere.warpMapV.data(),
         static_cast<float>(t * 0.005L), (t >> 1) & 255);
    benchmark::DoNotOptimize(in.band.data());
    benchmark::ClobberMemory();
    t += 3;
  }
}

void BM_SceneEWarp(benchmark::State& state) { runWarp(state, marovel::effects::drawWarp); }
BENCHMARK(BM_SceneEWarp);

void BM_SceneEWarpSse2(benchmark::State& state) { runWarp(state, marovel::effects::drawWarpSse2); }
BENCHMARK(BM_SceneEWarpSse2);

void BM_SceneEWarpDouble(benchmark::State& state) { runWarp(state, marovel::effects::drawWarpDouble); }
BENCHMARK(BM_SceneEWarpDouble);

void BM_SceneEWarpReference(benchmark::State& state) { runWarp(state, marovel::effects::drawWarpReference); }
BENCHMARK(BM_SceneEWarpReference);

}  // namespace
