// simd.cpp: the CPU checks behind the fast paths.
#include "core/simd.hpp"

namespace marovel::core {

bool haveAvx2() {
#if defined(MAROVEL_SIMD_AVX2)
  static const bool kHave = __builtin_cpu_supports("avx2");
  return kHave;
#else
  return false;
#endif
}

bool haveAvx512Masked() {
#if defined(MAROVEL_SIMD_AVX2)
  static const bool kHave = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                            __builtin_cpu_supports("bmi2");
  return kHave;
#else
  return false;
#endif
}

}  // namespace marovel::core
