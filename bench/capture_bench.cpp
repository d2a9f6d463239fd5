// capture_bench.cpp: what a capture costs per frame inside the program at each scale: the
// enlargement handed to the video encoder, and a PNG frame written to a file. The encoder itself
// runs in ffmpeg; `make capture-bench` times whole captures per scale.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/native/capture_output.hpp"

namespace {

using marovel::app::enlargeFrame;
using marovel::app::writePng;
namespace core = marovel::core;

std::unique_ptr<core::FrameBuffer> sampleFrame() {
  auto frame = std::make_unique<core::FrameBuffer>();
  for (std::size_t i = 0; i < core::kFramePixels; ++i)
    frame->pixels[i] = static_cast<std::uint32_t>((i % core::kFrameWidth) * 0x010203u + (i / core::kFrameWidth));
  return frame;
}

void BM_EnlargeFrame(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const auto frame = sampleFrame();
  std::vector<std::uint32_t> out(core::kFramePixels * static_cast<std::size_t>(scale * scale));
  for (auto _ : state) {
    enlargeFrame(*frame, scale, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size() * 4));
}
BENCHMARK(BM_EnlargeFrame)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

void BM_PngFrame(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const auto frame = sampleFrame();
  const std::string path = (std::filesystem::temp_directory_path() / "marovel_capture_bench.png").string();
  for (auto _ : state) {
    if (!writePng(path, *frame, scale)) {
      state.SkipWithError("cannot write the PNG frame");
      break;
    }
  }
  std::remove(path.c_str());
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PngFrame)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

}  // namespace
