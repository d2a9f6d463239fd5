// simd.hpp: the intrinsics the switch in core/isa.hpp allows, and the CPU checks behind the forms
// chosen at run time. Units with vector forms include this header, never an intrinsics header.
#pragma once

#include "core/isa.hpp"

#if defined(MAROVEL_SIMD_SSE2_SIMDE)
#define SIMDE_ENABLE_NATIVE_ALIASES 1
#include <simde/x86/sse2.h>
#elif defined(MAROVEL_SIMD_SSE2)
#include <emmintrin.h>
#endif
#if defined(MAROVEL_SIMD_AVX2)
#include <immintrin.h>
#endif

namespace marovel::core {

// True when the CPU runs AVX2 (checked once). False wherever MAROVEL_SIMD_AVX2 is not defined.
bool haveAvx2();

// True when the CPU has AVX-512BW and VL byte-masked stores, and BMI2 (checked once).
bool haveAvx512Masked();

}  // namespace marovel::core
