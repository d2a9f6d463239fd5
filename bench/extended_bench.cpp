// SoftExtended's operations next to the hardware long double and the C library: each benchmark
// runs one operation over 1024 prepared arguments (angles of a few radians, as the scenes pass).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/extended.hpp"

namespace {

using marovel::core::SoftExtended;

// Must stay a power of two: run wraps the second index with & (kCount - 1), so index 1023 pairs
// with 0.
constexpr int kCount = 1024;

// hard[i] and soft[i] hold the same value in the two representations, so Soft and Hardware
// benchmarks see identical arguments.
struct Arguments {
  std::vector<long double> hard;
  std::vector<SoftExtended> soft;
};

const Arguments& arguments() {
  // Built once, on the first call, by the static initializer; every benchmark shares these
  // arguments.
  static const Arguments args = [] {
    Arguments a;
    std::uint64_t state = 12345;
    for (int i = 0; i < kCount; ++i) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      // state >> 11 keeps 53 bits, and 0x1p-53 maps them to [0, 1). Subtracting 0.5 and scaling by
      // 6 gives the range; for example, 2^52 gives 0.5 and then 0.
      const long double v = (static_cast<long double>(state >> 11) * 0x1p-53L - 0.5L) * 6.0L;  // (-3, 3)
      a.hard.push_back(v);
      std::uint64_t m;
      std::uint16_t e;
      // Reads the long double's first eight bytes as the significand and the next two as sign and
      // exponent (the x87 80-bit layout, little-endian). fromBits then rebuilds the same value.
      std::memcpy(&m, &v, 8);
      std::memcpy(&e, reinterpret_cast<const char*>(&v) + 8, 2);
      a.soft.push_back(SoftExtended::fromBits(e, m));
    }
    return a;
  }();
  return args;
}

// Each pass applies fn to all 1,024 pairs (values[i], values[i+1], wrapping). Each result goes
// through DoNotOptimize so no call is elided, and items processed count one per call.
template <typename T, typename Fn>
void run(benchmark::State& state, const std::vector<T>& values, Fn fn) {
  for (auto _ : state)
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(fn(values[i], values[(i + 1) & (kCount - 1)]));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCount);
}

// One expression defines a Soft and a Hardware benchmark with identical argument order. b is
// voided for the one-argument operations that ignore it.
#define MAROVEL_EXTENDED_BENCH(name, expression)                      \
  void BM_Soft##name(benchmark::State& state) {                       \
    run(state, arguments().soft, [](SoftExtended a, SoftExtended b) { \
      (void)b;                                                        \
      return expression;                                              \
    });                                                               \
  }                                                                   \
  BENCHMARK(BM_Soft##name);                                           \
  void BM_Hardware##name(benchmark::State& state) {                   \
    run(state, arguments().hard, [](long double a, long double b) {   \
      (void)b;                                                        \
      return expression;                                              \
    });                                                               \
  }                                                                   \
  BENCHMARK(BM_Hardware##name);

using std::asin;
using std::atan2;
using std::cos;
using std::floor;
using std::sin;
using std::sqrt;
using std::tan;

// The arguments stay in each function's domain: Sqrt squares a so its input is never negative,
// Asin divides by 3 to keep inside (-1, 1), and ToInt32 scales by 1000 so results span about
// ±3000.
MAROVEL_EXTENDED_BENCH(Add, a + b)
MAROVEL_EXTENDED_BENCH(Mul, a* b)
MAROVEL_EXTENDED_BENCH(Div, a / b)
MAROVEL_EXTENDED_BENCH(Sqrt, sqrt(a* a))
MAROVEL_EXTENDED_BENCH(Floor, floor(a))
MAROVEL_EXTENDED_BENCH(ToFloat, static_cast<float>(a))
MAROVEL_EXTENDED_BENCH(ToInt32, static_cast<std::int32_t>(a * 1000))
MAROVEL_EXTENDED_BENCH(Sin, sin(a))
MAROVEL_EXTENDED_BENCH(Cos, cos(a))
MAROVEL_EXTENDED_BENCH(Tan, tan(a))
MAROVEL_EXTENDED_BENCH(Atan2, atan2(a, b))
MAROVEL_EXTENDED_BENCH(Asin, asin(a / 3))

// The frame path's own functions (core::extmath::, correctly rounded: on this hardware the fast
// sine and cosine, the software evaluation for the rest) beside the C library's above
// (BM_Hardware*). The 1,024 arguments cycle through the memo's 256 slots, so nearly every call
// works its result out.
#if !defined(MAROVEL_SOFT_EXTENDED)
#define MAROVEL_OURS_BENCH(name, expression)                        \
  void BM_Ours##name(benchmark::State& state) {                     \
    namespace extmath = marovel::core::extmath;                     \
    run(state, arguments().hard, [](long double a, long double b) { \
      (void)b;                                                      \
      return expression;                                            \
    });                                                             \
  }                                                                 \
  BENCHMARK(BM_Ours##name);

MAROVEL_OURS_BENCH(Sin, extmath::sin(a))
MAROVEL_OURS_BENCH(Cos, extmath::cos(a))
MAROVEL_OURS_BENCH(Tan, extmath::tan(a))
MAROVEL_OURS_BENCH(Atan2, extmath::atan2(a, b))
MAROVEL_OURS_BENCH(Asin, extmath::asin(a / 3))
#endif

}  // namespace
