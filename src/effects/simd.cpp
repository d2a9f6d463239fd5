// simd.cpp: the CPU check behind the effects' fast paths.
#include "effects/simd.hpp"

namespace marovel::effects {

bool haveAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool kHave = __builtin_cpu_supports("avx2");
  return kHave;
#else
  return false;
#endif
}

}  // namespace marovel::effects
