// simd.cpp: the CPU check behind the fast paths.
#include "core/simd.hpp"

namespace marovel::core {

bool haveAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool kHave = __builtin_cpu_supports("avx2");
  return kHave;
#else
  return false;
#endif
}

}  // namespace marovel::core
