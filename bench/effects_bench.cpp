// Figures for the 2D effects and the status overlay; compare each with BM_BandMemcpy.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/frame_buffer.hpp"
#include "core/random.hpp"
#include "draw/sprites.hpp"
#include "effects/backdrop.hpp"
#include "effects/bump_map.hpp"
#include "effects/mosaic.hpp"
#include "effects/status_overlay.hpp"

namespace {

using marovel::core::FrameBuffer;

std::unique_ptr<FrameBuffer> noiseFrame(std::uint32_t seed) {
  auto frame = std::make_unique<FrameBuffer>();
  std::mt19937 rng(seed);
  for (auto& p : frame->pixels) p = rng();
  return frame;
}

std::vector<std::uint8_t> noisePlane(std::uint32_t seed, std::uint8_t mask) {
  std::vector<std::uint8_t> plane(marovel::core::kBytePlaneBytes);
  std::mt19937 rng(seed);
  for (auto& b : plane) b = static_cast<std::uint8_t>(rng() & mask);
  return plane;
}

void BM_DrawBumpMap(benchmark::State& state) {
  // Smooth rolling heights keep most lookups inside the plane, as a landscape does.
  std::vector<std::uint8_t> heights(marovel::core::kBytePlaneBytes);
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 640; ++x)
      heights[y * 640 + x] = static_cast<std::uint8_t>(128 + 60 * std::sin(x * 0.05) * std::cos(y * 0.07));
  const auto texture = noisePlane(2, 0xFF);
  auto frame = noiseFrame(3);
  for (auto _ : state) {
    marovel::effects::drawBumpMap(*frame, heights.data(), texture.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawBumpMap);

void BM_DrawMosaic9(benchmark::State& state) {
  auto source = noiseFrame(4);
  auto frame = noiseFrame(5);
  for (auto _ : state) {
    marovel::effects::drawMosaic(640, 360, 9, 9, 0, 0, source->band(), frame->band());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawMosaic9);

// The band's mosaic through each form (0 plain, 1 SSE2, 2 AVX2) at the block size given: 1 is a copy
// under the spare bytes, 2 the smallest blocks, 33 a middling music level.
void BM_DrawMosaicWith(benchmark::State& state) {
  auto source = noiseFrame(4);
  auto frame = noiseFrame(5);
  const auto form = static_cast<marovel::core::SimdForm>(state.range(0));
  const auto size = static_cast<std::uint32_t>(state.range(1));
  for (auto _ : state) {
    marovel::effects::drawMosaicWith(form, 640, 360, size, size, 0, 0, source->band(), frame->band());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawMosaicWith)->ArgsProduct({{0, 1, 2}, {1, 2, 33}});

void BM_BlendAlphaViewport(benchmark::State& state) {
  auto source = noiseFrame(6);
  auto frame = noiseFrame(7);
  for (auto _ : state) {
    marovel::draw::blendAlphaViewport(*frame, *source);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BlendAlphaViewport);

void BM_DrawAdditiveSprite64(benchmark::State& state) {
  std::vector<std::uint8_t> sprite(64 * 64 * 4);
  std::mt19937 rng(8);
  for (auto& b : sprite) b = static_cast<std::uint8_t>(rng());
  auto frame = noiseFrame(9);
  const marovel::core::ClipRect clip{10, 380, 70, 300};
  for (auto _ : state) {
    marovel::draw::drawAdditiveSprite(100, 120, 64, 64, 200, sprite.data(), *frame, clip);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawAdditiveSprite64);

// The argument is the animation time t: 500 decodes a frame only, 262 adds a cue disturbance
// (4740 random draws), 0 disturbs with strength 7 and decodes nothing.
void BM_DrawStatusOverlay(benchmark::State& state) {
  auto overlay = std::make_unique<marovel::effects::StatusOverlay>();
  overlay->mooFrames.resize(marovel::effects::kMooBytes);
  overlay->mooLoaded = true;
  for (std::size_t k = 0; k < overlay->mooFrames.size(); ++k)
    overlay->mooFrames[k] = static_cast<std::uint8_t>(k * 131);
  marovel::core::RandomGenerator random;
  auto frame = noiseFrame(10);
  const auto t = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    marovel::effects::drawStatusOverlay(*overlay, random, *frame, t);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawStatusOverlay)->Arg(500)->Arg(262)->Arg(0);

// Scene G's backdrop: the two pictures copied, the text masks written and their bands blended.
template <marovel::core::SimdForm kForm>
void composeBackdrop(benchmark::State& state) {
  marovel::effects::BackdropImages images;
  images.back01 = noisePlane(8, 0xFF);
  images.back01.resize(marovel::core::kBandBytes);
  std::mt19937 rng(9);
  images.clouds.resize(marovel::core::kBandBytes);
  for (auto& b : images.clouds) b = static_cast<std::uint8_t>(rng());
  images.greets.resize(marovel::effects::kGreetsBytes);
  for (auto& b : images.greets) b = static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() : 0);
  auto frame = noiseFrame(10);
  auto work = noiseFrame(11);
  std::int32_t scroll = 0;
  for (auto _ : state) {
    marovel::effects::composeBackdropWith(kForm, images, *frame, *work, scroll);
    scroll += 7;
    benchmark::ClobberMemory();
  }
}
void BM_ComposeBackdrop(benchmark::State& state) { composeBackdrop<marovel::core::SimdForm::kSse2>(state); }
void BM_ComposeBackdropReference(benchmark::State& state) {
  composeBackdrop<marovel::core::SimdForm::kReference>(state);
}
BENCHMARK(BM_ComposeBackdrop);
BENCHMARK(BM_ComposeBackdropReference);

}  // namespace
