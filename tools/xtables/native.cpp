// native.cpp: each table operation as the x86-64 frame path computes it in long double. The exact
// operations are the hardware's (and the C library's floor, trunc, fmod and lround, which are
// exact too); the elementary functions are core::extmath::'s long double forms, which the frames
// call, so the table holds them to SoftExtended's bit for bit. The conversions to integers are the
// C++ casts themselves (out of range they are undefined in C++, and compile to the x87 stores that
// give the integer indefinite), since that is what the frame path compiles to.
#include "native.hpp"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/extended.hpp"

namespace marovel::xtables {

#if !defined(MAROVEL_SOFT_EXTENDED)

namespace {

long double hard(const Value& v) {
  long double x = 0;
  std::memcpy(&x, &v.significand, 8);
  std::memcpy(reinterpret_cast<char*>(&x) + 8, &v.signExponent, 2);
  return x;
}

Value bits(long double x) {
  Value v;
  std::memcpy(&v.significand, &x, 8);
  std::memcpy(&v.signExponent, reinterpret_cast<const char*>(&x) + 8, 2);
  return v;
}

template <typename T>
Value narrow(T x) {
  std::uint64_t b = 0;
  std::memcpy(&b, &x, sizeof x);
  return {0, b};
}

template <typename T>
T narrowed(const Value& v) {
  T x;
  std::memcpy(&x, &v.significand, sizeof x);
  return x;
}

}  // namespace

bool haveNativeExtended() { return true; }

Value nativeResult(Op op, const Value& av, const Value& bv) {
  // volatile keeps the compiler from folding or reassociating anything at compile time
  volatile long double a = hard(av), b = hard(bv);
  switch (op) {
    case Op::kAdd:
      return bits(a + b);
    case Op::kSub:
      return bits(a - b);
    case Op::kMul:
      return bits(a * b);
    case Op::kDiv:
      return bits(a / b);
    case Op::kSqrt:
      return bits(std::sqrt(a));
    case Op::kNeg:
      return bits(-a);
    case Op::kLess:
      return {0, a < b ? 1u : 0u};
    case Op::kEqual:
      return {0, a == b ? 1u : 0u};
    case Op::kFromFloat:
      return bits(static_cast<long double>(narrowed<float>(av)));
    case Op::kFromDouble:
      return bits(static_cast<long double>(narrowed<double>(av)));
    case Op::kFromInt32:
      return bits(static_cast<long double>(narrowed<std::int32_t>(av)));
    case Op::kFromInt64:
      return bits(static_cast<long double>(narrowed<std::int64_t>(av)));
    case Op::kFromUint32:
      return bits(static_cast<long double>(narrowed<std::uint32_t>(av)));
    case Op::kToFloat:
      return narrow(static_cast<float>(a));
    case Op::kToDouble:
      return narrow(static_cast<double>(a));
    case Op::kToInt32:
      return narrow(static_cast<std::int32_t>(a));
    case Op::kToInt64:
      return narrow(static_cast<std::int64_t>(a));
    case Op::kToUint32:
      return narrow(static_cast<std::uint32_t>(a));
    case Op::kFabs:
      return bits(std::fabs(a));
    case Op::kFmod:
      return bits(std::fmod(a, b));
    case Op::kFloor:
      return bits(std::floor(a));
    case Op::kTrunc:
      return bits(std::trunc(a));
    case Op::kLround:
      return narrow(std::llround(a));  // 64 bits everywhere; a long has 32 on Windows
    case Op::kSin:
      return bits(core::extmath::sin(a));
    case Op::kCos:
      return bits(core::extmath::cos(a));
    case Op::kTan:
      return bits(core::extmath::tan(a));
    case Op::kAsin:
      return bits(core::extmath::asin(a));
    case Op::kAtan2:
      return bits(core::extmath::atan2(a, b));
    case Op::kCount:
      break;
  }
  return {};
}

#else

bool haveNativeExtended() { return false; }

Value nativeResult(Op, const Value&, const Value&) { return {}; }

#endif

}  // namespace marovel::xtables
