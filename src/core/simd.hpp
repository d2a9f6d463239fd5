// simd.hpp: which vector instructions the fast paths may use on this CPU. Every fast path has a
// plain form beside it that gives the same bytes; the plain form runs where AVX2 is missing.
#pragma once

namespace marovel::core {

// True when the CPU runs AVX2 (checked once).
bool haveAvx2();

}  // namespace marovel::core
