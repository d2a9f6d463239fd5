// The project's elementary functions (core::pmath) against the C library's, function by function,
// over 1024 arguments in the ranges forge uses. Each iteration evaluates all 1024; the items per
// second are calls. The C library is called here only to compare: no data depends on it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/portable_math.hpp"

namespace {

using namespace marovel::core;

constexpr int kCount = 1024;

// Arguments spread over [lo, hi] by a fixed linear congruential sequence.
template <typename T>
std::vector<T> spread(double lo, double hi, std::uint64_t seed) {
  std::vector<T> out(kCount);
  std::uint64_t s = seed;
  for (T& v : out) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    v = T(lo + (hi - lo) * double(s >> 11) * 0x1p-53);
  }
  return out;
}

// The T argument only names the type (double or float) the function takes.
template <typename F, typename T>
void unary(benchmark::State& state, F f, T, double lo, double hi) {
  const std::vector<T> x = spread<T>(lo, hi, 1);
  for (auto _ : state) {
    T sum = 0;
    for (T v : x) sum += f(v);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kCount);
}

template <typename F, typename T>
void binary(benchmark::State& state, F f, T, double lo, double hi, double blo, double bhi) {
  const std::vector<T> x = spread<T>(lo, hi, 1), y = spread<T>(blo, bhi, 2);
  for (auto _ : state) {
    T sum = 0;
    for (int i = 0; i < kCount; ++i) sum += f(x[std::size_t(i)], y[std::size_t(i)]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kCount);
}

// Each function twice, ours first, then the C library's, on the same arguments.
#define MAROVEL_UNARY(name, T, lo, hi)                                              \
  BENCHMARK_CAPTURE(                                                                \
      unary, name##_##T##_pmath, [](T v) { return pmath::name(v); }, T(0), lo, hi); \
  BENCHMARK_CAPTURE(                                                                \
      unary, name##_##T##_libm, [](T v) { return std::name(v); }, T(0), lo, hi)
#define MAROVEL_BINARY(name, T, lo, hi, blo, bhi)                                                      \
  BENCHMARK_CAPTURE(                                                                                   \
      binary, name##_##T##_pmath, [](T a, T b) { return pmath::name(a, b); }, T(0), lo, hi, blo, bhi); \
  BENCHMARK_CAPTURE(                                                                                   \
      binary, name##_##T##_libm, [](T a, T b) { return std::name(a, b); }, T(0), lo, hi, blo, bhi)

MAROVEL_UNARY(sin, double, -6.3, 6.3);
MAROVEL_UNARY(cos, double, -6.3, 6.3);
MAROVEL_UNARY(tan, double, -1.5, 1.5);
MAROVEL_UNARY(atan, double, -4.0, 4.0);
MAROVEL_BINARY(atan2, double, -1000.0, 1000.0, -1000.0, 1000.0);
MAROVEL_UNARY(exp, double, -30.0, 5.0);
MAROVEL_UNARY(log, double, 0.001, 1000.0);
MAROVEL_UNARY(log2, double, 0.001, 1000.0);
MAROVEL_UNARY(log10, double, 0.001, 1000.0);
MAROVEL_BINARY(pow, double, 0.0, 1.0, 0.0, 30.0);
MAROVEL_UNARY(tanh, double, -5.0, 5.0);
MAROVEL_BINARY(hypot, double, -1e4, 1e4, -1e4, 1e4);
// The synthesiser's long sine sweeps (tens of thousands of radians).
BENCHMARK_CAPTURE(
    unary, sin_large_double_pmath, [](double v) { return pmath::sin(v); }, 0.0, -2e5, 2e5);
BENCHMARK_CAPTURE(
    unary, sin_large_double_libm, [](double v) { return std::sin(v); }, 0.0, -2e5, 2e5);

// The float forms the image generators call (the C library's are sinf, expf, ...).
MAROVEL_UNARY(sin, float, -100.0, 100.0);
MAROVEL_UNARY(exp, float, -30.0, 0.0);
MAROVEL_BINARY(pow, float, 0.0, 1.0, 1.0, 24.0);
MAROVEL_BINARY(hypot, float, -300.0, 300.0, -300.0, 300.0);
MAROVEL_BINARY(atan2, float, -64.0, 64.0, -64.0, 64.0);

}  // namespace
