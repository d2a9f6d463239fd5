// isa.hpp: the one switch that says which instructions a build may use. No other file spells an
// instruction-set check: units test the MAROVEL_SIMD_* names below, and core/simd.hpp brings in
// the intrinsics they stand for.
//
//   MAROVEL_SIMD_SSE2     the SSE2 intrinsics (_mm_*, __m128i, ...) are there, with x86's lane
//                         results everywhere: natively on x86-64; in the browser through
//                         emscripten's headers over wasm SIMD128; on other processors with NEON
//                         (arm64) through SIMD Everywhere, built without any of its SIMDE_FAST_*
//                         shortcuts, so conversions out of range, NaNs and rounding ties behave
//                         as on x86. The `…Sse2` forms are compiled wherever this is defined.
//   MAROVEL_SIMD_AVX2     the `…Avx2` and `…Avx512` forms are compiled: x86-64 with GCC or clang,
//                         each function behind [[gnu::target(...)]], so the baseline build stays
//                         SSE2. haveAvx2() and haveAvx512Masked() say at run time whether they run.
//   MAROVEL_SIMD_X87      the x87 instructions are there and long double is their 80-bit format
//                         (x86 only; the exact conversions store whole numbers with fistp).
//   MAROVEL_WIDE_MULTIPLY one instruction (or two) multiplies 64-bit integers into 128 bits, so
//                         an unsigned __int128 product is cheap: x86-64 and arm64. In wasm it is
//                         a library call, and the software extended type forms its products from
//                         32-bit halves instead.
//   MAROVEL_THREAD_LOCAL  the storage a per-thread cache is declared with: thread_local natively;
//                         plain static storage in the browser, whose build has no threads (its
//                         linker refuses thread-local storage without the atomics feature).
//
// Every fast path keeps a plain `…Reference` form beside it that gives the same bytes, and a test
// holds the two together. Fast paths are named after what they use (`…Sse2`, `…Avx2`, `…Avx512`;
// `…Double` computes in double where the reference computes in Extended). A test or benchmark
// picks a form through `…With(SimdForm, …)`. A new form (`…Simd128`, `…Neon`) gets its macro
// here, its value in SimdForm, its functions beside the others and its case in each `…With`.
#pragma once

#include <cfloat>

namespace marovel::core {

// The forms a fast path comes in, for the `…With` entry points. A form the processor lacks falls
// back to the next one down that it has (kAvx512 to kAvx2 or kSse2); kReference is the plain form.
enum class SimdForm { kReference, kSse2, kAvx2, kAvx512 };

}  // namespace marovel::core

#if defined(__x86_64__) || defined(__i386__)
#define MAROVEL_SIMD_SSE2 1
#if defined(__x86_64__) && defined(__GNUC__)
#define MAROVEL_SIMD_AVX2 1
#endif
#if LDBL_MANT_DIG == 64
#define MAROVEL_SIMD_X87 1
#endif
#elif defined(__EMSCRIPTEN__) && defined(__SSE2__)
#define MAROVEL_SIMD_SSE2 1
#elif defined(__ARM_NEON) && defined(MAROVEL_HAVE_SIMDE)
#define MAROVEL_SIMD_SSE2 1
#define MAROVEL_SIMD_SSE2_SIMDE 1
#endif

#if defined(__x86_64__) || defined(__aarch64__)
#define MAROVEL_WIDE_MULTIPLY 1
#endif

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define MAROVEL_THREAD_LOCAL
#else
#define MAROVEL_THREAD_LOCAL thread_local
#endif
