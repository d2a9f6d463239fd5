// The yardstick every figure is reported against: one 921,600-byte copy (the viewport band).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

void BM_BandMemcpy(benchmark::State& state) {
  std::vector<unsigned char> src(921600, 7), dst(921600);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 921600);
}
BENCHMARK(BM_BandMemcpy);

}  // namespace
