// cases.hpp: the arguments the tables are made of: awkward values, random ones, and the ones the
// scenes pass (recorded at core::extmath:: over a run of the timeline, by `xtables record`).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table.hpp"

namespace marovel::xtables {

// An operation and its arguments, before the native result is known.
struct Arguments {
  Op op;
  Value a, b;
};

// Extended values that sit where rounding, conversion and range reduction go wrong: signed
// zeros, subnormals, the ends of the range, infinities and NaNs, halves and other ties, the
// float and double rounding boundaries, integer limits, multiples of the float pi and huge values.
std::vector<Value> awkwardValues();

// Every operation on every awkward value (and every pair of them for two-argument operations),
// plus the awkward floats, doubles and integers for the conversions into extended.
std::vector<Arguments> awkwardCases();

// `perOp` random cases for every operation, drawn from `seed` with a mix of distributions: any bit
// pattern, moderate exponents, close exponents (for cancellation), and each function's own
// domain (|x| <= 1 for asin, small and huge arguments for the circular functions).
std::vector<Arguments> randomCases(std::uint64_t seed, int perOp);

// The arguments in a file `xtables record` wrote ("sin 3ffe:c90fdaa22168c235" a line; lines
// starting with # are comments). Throws std::runtime_error naming the file and line when it
// cannot be read.
std::vector<Arguments> recordedCases(const std::string& path);

}  // namespace marovel::xtables
