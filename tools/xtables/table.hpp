// table.hpp: the argument/result tables that hold SoftExtended to the native long double.
// One line per case: the operation, its arguments and the native result, each value in hex:
//   add 3fff:8000000000000000 c000:c000000000000000 = bffe:8000000000000000
// An extended value is "sign-and-exponent:significand"; a float, double or integer is its bits in
// hex (8 or 16 digits). The native build writes the tables (hardware long double, and our
// elementary functions in their long double form); any build, the browser's included, checks them
// with SoftExtended alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/extended.hpp"

namespace marovel::xtables {

enum class Op {
  kAdd,
  kSub,
  kMul,
  kDiv,
  kSqrt,
  kNeg,
  kLess,
  kEqual,
  kFromFloat,
  kFromDouble,
  kFromInt32,
  kFromInt64,
  kFromUint32,
  kToFloat,
  kToDouble,
  kToInt32,
  kToInt64,
  kToUint32,
  kFabs,
  kFmod,
  kFloor,
  kTrunc,
  kLround,
  kSin,
  kCos,
  kTan,
  kAsin,
  kAtan2,
  kCount
};

// The table name of each operation ("add", "sin", ...), and the number of arguments.
const char* opName(Op op);
int opArity(Op op);
// The operation named `name`, or Op::kCount.
Op opNamed(const std::string& name);
// Whether the operation is exact (one rounding by IEEE's rules, or none); the others are the
// elementary functions, correctly rounded on both sides. The summary marks them.
bool opIsExact(Op op);

// An argument or result: the 80 bits of an extended value, or the bits of a float, double or
// integer in `significand`.
struct Value {
  std::uint16_t signExponent = 0;
  std::uint64_t significand = 0;
  friend bool operator==(const Value&, const Value&) = default;
};

struct Case {
  Op op;
  Value a, b;
  Value result;
};

// A case as its table line (without the newline), and back; false on a malformed line.
std::string formatCase(const Case& c);
bool parseCase(const std::string& line, Case& c);

// The result SoftExtended gives for the case's operation and arguments.
Value softResult(Op op, const Value& a, const Value& b);

core::SoftExtended extendedOf(const Value& v);
Value valueOf(core::SoftExtended x);

}  // namespace marovel::xtables
