// The project's elementary functions in double (core::pmath): within 1 ulp of MPFR's correctly
// rounded results where the build has MPFR, on random arguments over the ranges forge uses and on
// the edge cases; everywhere the very bits this implementation gave once for a table of fixed
// arguments, so the arm64 build under qemu checks the bits x86-64 gives; C99's special values; and
// the exact roundings round and lround.
#include "core/portable_math.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#if defined(MAROVEL_HAVE_MPFR)
#include <mpfr.h>
#endif

namespace marovel::core {
namespace {

// The functions under test; every table and loop below selects one by this value.
enum class Fn { kSin, kCos, kTan, kAtan, kAtan2, kExp, kLog, kLog2, kLog10, kPow, kTanh, kHypot };

// Used only in failure messages and the summary lines.
const char* nameOf(Fn f) {
  switch (f) {
    case Fn::kSin:
      return "sin";
    case Fn::kCos:
      return "cos";
    case Fn::kTan:
      return "tan";
    case Fn::kAtan:
      return "atan";
    case Fn::kAtan2:
      return "atan2";
    case Fn::kExp:
      return "exp";
    case Fn::kLog:
      return "log";
    case Fn::kLog2:
      return "log2";
    case Fn::kLog10:
      return "log10";
    case Fn::kPow:
      return "pow";
    case Fn::kTanh:
      return "tanh";
    case Fn::kHypot:
      return "hypot";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

// Decides whether a second argument is formatted in messages and drawn in the random loops; the
// others get b = 0 and ignore it.
bool takesTwo(Fn f) { return f == Fn::kAtan2 || f == Fn::kPow || f == Fn::kHypot; }

// The function of one or two arguments (b is ignored by those of one).
template <typename T>
T evaluate(Fn f, T a, T b) {
  // Instantiated for double and for float, each picking the pmath overload of its own type.
  switch (f) {
    case Fn::kSin:
      return pmath::sin(a);
    case Fn::kCos:
      return pmath::cos(a);
    case Fn::kTan:
      return pmath::tan(a);
    case Fn::kAtan:
      return pmath::atan(a);
    case Fn::kAtan2:
      return pmath::atan2(a, b);
    case Fn::kExp:
      return pmath::exp(a);
    case Fn::kLog:
      return pmath::log(a);
    case Fn::kLog2:
      return pmath::log2(a);
    case Fn::kLog10:
      return pmath::log10(a);
    case Fn::kPow:
      return pmath::pow(a, b);
    case Fn::kTanh:
      return pmath::tanh(a);
    case Fn::kHypot:
      return pmath::hypot(a, b);
  }
  // Reached only by a value outside the enumerators.
  return T(0);
}

// Formats the call with %a, so the arguments are printed exactly and can be pasted back into a
// test; a float widens to double without change.
template <typename T>
std::string call(Fn f, T a, T b) {
  char text[128];
  if (takesTwo(f))
    std::snprintf(text, sizeof text, "%s(%a, %a)", nameOf(f), double(a), double(b));
  else
    std::snprintf(text, sizeof text, "%s(%a)", nameOf(f), double(a));
  return text;
}

// %a prints every bit of the value, so two results that print alike are the same double.
std::string hex(double x) {
  char text[48];
  std::snprintf(text, sizeof text, "%a", x);
  return text;
}

// The results as bit patterns, so that the tests compare bits, not values (-0 against +0).
std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }
// The float form, for the float table and the float MPFR test.
std::uint32_t bitsOf(float x) { return std::bit_cast<std::uint32_t>(x); }

// --- The same bits everywhere -------------------------------------------------------------------

template <typename T, typename Bits>
struct Fixed {
  // f with arguments a and b (b ignored by one-argument functions) and the bit pattern the result
  // must have.
  Fn f;
  T a, b;
  Bits bits;  // what this implementation gave on x86-64 when the table was written
};

// Every path: the series alone, Cody and Waite's reduction, Payne and Hanek's (beyond 2^20, and
// near a multiple of pi/2 such as double(pi) and the double closest to one, 0x1.6ac5b262ca1ffp+849),
// subnormal and overflowing results, exact results.
constexpr Fixed<double, std::uint64_t> kFixedDouble[] = {
    {Fn::kSin, 0x1p-1, 0x0p+0, 0x3fdeaee8744b05f0ull},
    {Fn::kSin, 0x1.8p+1, 0x0p+0, 0x3fc210386db6d55bull},
    {Fn::kSin, 0x1.921fb54442d18p+1, 0x0p+0, 0x3ca1a62633145c07ull},
    {Fn::kSin, -0x1.ep+2, 0x0p+0, 0xbfee041886fcae30ull},
    {Fn::kSin, 0x1.e848p+19, 0x0p+0, 0xbfd6664b2568d867ull},
    {Fn::kSin, 0x1.0f0cf064dd592p+73, 0x0p+0, 0xbfeb453ab76bf397ull},
    {Fn::kSin, 0x1.7e43c8800759cp+996, 0x0p+0, 0xbfea2c16b010e385ull},
    {Fn::kSin, 0x1.6ac5b262ca1ffp+849, 0x0p+0, 0x3ff0000000000000ull},
    {Fn::kSin, 0x1.27e8p+11, 0x0p+0, 0xbfeff14a5ceac78cull},
    {Fn::kSin, 0x1p-30, 0x0p+0, 0x3e10000000000000ull},
    {Fn::kCos, 0x1p-1, 0x0p+0, 0x3fec1528065b7d50ull},
    {Fn::kCos, 0x1.921fb54442d18p+0, 0x0p+0, 0x3c91a62633145c07ull},
    {Fn::kCos, 0x1.4p+3, 0x0p+0, 0xbfead9ac890c6b1full},
    {Fn::kCos, -0x1.e240c9fbe76c9p+16, 0x0p+0, 0x3faa74d27c41b22aull},
    {Fn::kCos, 0x1.e848p+19, 0x0p+0, 0x3fedf9df9906d32cull},
    {Fn::kCos, 0x1.fffffffffffffp+1023, 0x0p+0, 0xbfefffe62ecfab75ull},
    {Fn::kCos, 0x1.91eb851eb851fp-1, 0x0p+0, 0x3fe6a2ecb934b59aull},
    {Fn::kCos, 0x1p-28, 0x0p+0, 0x3ff0000000000000ull},
    {Fn::kTan, 0x1.8p-1, 0x0p+0, 0x3fedcfa36110eeecull},
    {Fn::kTan, 0x1.921fb54442d18p+0, 0x0p+0, 0x434d02967c31cdb5ull},
    {Fn::kTan, -0x1p+1, 0x0p+0, 0x40017af62e0950f8ull},
    {Fn::kTan, 0x1.2a05f2p+33, 0x0p+0, 0xbfe1de000f443f50ull},
    {Fn::kTan, 0x1.921fb54442d18p+1, 0x0p+0, 0xbca1a62633145c07ull},
    {Fn::kAtan, 0x1.999999999999ap-4, 0x0p+0, 0x3fb983e282e2cc4dull},
    {Fn::kAtan, 0x1.3333333333333p-2, 0x0p+0, 0x3fd2a73a661eaf06ull},
    {Fn::kAtan, 0x1.6666666666666p-1, 0x0p+0, 0x3fe38b112d7bd4adull},
    {Fn::kAtan, 0x1p+0, 0x0p+0, 0x3fe921fb54442d18ull},
    {Fn::kAtan, -0x1.8p+0, 0x0p+0, 0xbfef730bd281f69bull},
    {Fn::kAtan, 0x1.4p+3, 0x0p+0, 0x3ff789bd2c160054ull},
    {Fn::kAtan, 0x1.2a05f2p+33, 0x0p+0, 0x3ff921fb543d4de0ull},
    {Fn::kAtan, 0x1.b7cdfd9d7bdbbp-34, 0x0p+0, 0x3ddb7cdfd9d7bdbbull},
    {Fn::kAtan2, 0x1p+0, 0x1p+0, 0x3fe921fb54442d18ull},
    {Fn::kAtan2, -0x1.8p+1, -0x1p+2, 0xc003fc176b7a8560ull},
    {Fn::kAtan2, 0x1.8p+1, -0x1.4f8b588e368f1p-17, 0x3ff921fed30d193eull},
    {Fn::kAtan2, 0x1p-1, 0x1p-2, 0x3ff1b6e192ebbe44ull},
    {Fn::kAtan2, -0x1p+1, 0x1.cp+2, 0xbfd1cfa95f7a8dceull},
    {Fn::kAtan2, 0x1.56e1fc2f8f359p-997, 0x1.7e43c8800759cp+996, 0x0000000000000000ull},
    {Fn::kAtan2, 0x0.000000000001p-1022, 0x0.0000000000003p-1022, 0x3ff62acbeaca61b8ull},
    {Fn::kAtan2, 0x0p+0, -0x1p+0, 0x400921fb54442d18ull},
    {Fn::kAtan2, -0x0p+0, -0x1p+0, 0xc00921fb54442d18ull},
    {Fn::kAtan2, 0x1.7e43c8800759cp+996, -0x1.56e1fc2f8f359p-997, 0x3ff921fb54442d18ull},
    {Fn::kExp, 0x1p+0, 0x0p+0, 0x4005bf0a8b145769ull},
    {Fn::kExp, -0x1p+0, 0x0p+0, 0x3fd78b56362cef38ull},
    {Fn::kExp, 0x1p-1, 0x0p+0, 0x3ffa61298e1e069cull},
    {Fn::kExp, 0x1.4p+3, 0x0p+0, 0x40d5829dcf950560ull},
    {Fn::kExp, 0x1.5ep+9, 0x0p+0, 0x7f0d945df4f8ec8eull},
    {Fn::kExp, -0x1.5ep+9, 0x0p+0, 0x00d14f2b0fb9307full},
    {Fn::kExp, -0x1.72p+9, 0x0p+0, 0x0000000000000055ull},
    {Fn::kExp, -0x1.748p+9, 0x0p+0, 0x0000000000000001ull},
    {Fn::kExp, 0x1.62e3d70a3d70ap+9, 0x0p+0, 0x7fefe9ce5c4c52b4ull},
    {Fn::kExp, 0x1.62e51eb851eb8p+9, 0x0p+0, 0x7ff0000000000000ull},
    {Fn::kExp, 0x1.b7cdfd9d7bdbbp-34, 0x0p+0, 0x3ff000000006df38ull},
    {Fn::kExp, -0x1p-4, 0x0p+0, 0x3fee0fabfbc702a4ull},
    {Fn::kExp, -0x1.48p+4, 0x0p+0, 0x3e157a3afeed00abull},
    {Fn::kLog, 0x1p+1, 0x0p+0, 0x3fe62e42fefa39efull},
    {Fn::kLog, 0x1.4p+3, 0x0p+0, 0x40026bb1bbb55516ull},
    {Fn::kLog, 0x1.999999999999ap-4, 0x0p+0, 0xc0026bb1bbb55515ull},
    {Fn::kLog, 0x1.8p+1, 0x0p+0, 0x3ff193ea7aad030bull},
    {Fn::kLog, 0x0.012688b70e62bp-1022, 0x0p+0, 0xc0864e69394d9508ull},
    {Fn::kLog, 0x1.7e43c8800759cp+996, 0x0p+0, 0x4085963447f87fb5ull},
    {Fn::kLog, 0x1.6666666666666p-1, 0x0p+0, 0xbfd6d3c324e13f50ull},
    {Fn::kLog, 0x1.000000006df38p+0, 0x0p+0, 0x3ddb7cdffffa18d8ull},
    {Fn::kLog, 0x1.fffffca501acbp-1, 0x0p+0, 0xbe7ad7f2b1049b9full},
    {Fn::kLog2, 0x1.8p+1, 0x0p+0, 0x3ff95c01a39fbd68ull},
    {Fn::kLog2, 0x0.0000000000001p-1022, 0x0p+0, 0xc090c80000000000ull},
    {Fn::kLog2, 0x1.f4p+9, 0x0p+0, 0x4023ee7b471b3a95ull},
    {Fn::kLog2, 0x1.6666666666666p-1, 0x0p+0, 0xbfe0776228967d13ull},
    {Fn::kLog2, 0x1.517c8e670965dp+2, 0x0p+0, 0x40033082624c5c4bull},
    {Fn::kLog10, 0x1p+1, 0x0p+0, 0x3fd34413509f79ffull},
    {Fn::kLog10, 0x1.f4p+9, 0x0p+0, 0x4008000000000000ull},
    {Fn::kLog10, 0x1p-1, 0x0p+0, 0xbfd34413509f79ffull},
    {Fn::kLog10, 0x0.012688b70e62bp-1022, 0x0p+0, 0xc073600000000000ull},
    {Fn::kLog10, 0x1.6666666666666p-2, 0x0p+0, 0xbfdd2dfd39ade181ull},
    {Fn::kPow, 0x1p+1, 0x1.4p+3, 0x4090000000000000ull},
    {Fn::kPow, 0x1.2p+3, 0x1p-1, 0x4008000000000000ull},
    {Fn::kPow, 0x1.8p+0, 0x1.d99999999999ap+1, 0x4011ee4373c4daa9ull},
    {Fn::kPow, 0x1.3333333333333p-2, 0x1.999999999999ap+0, 0x3fc2a593bd9b8511ull},
    {Fn::kPow, 0x1.6666666666666p-1, 0x1.3333333333333p-2, 0x3fecc0b43ba5c3d9ull},
    {Fn::kPow, 0x1p-1, 0x1.8p+4, 0x3e70000000000000ull},
    {Fn::kPow, 0x1.4p+3, -0x1.8p+1, 0x3f50624dd2f1a9fcull},
    {Fn::kPow, -0x1p+1, 0x1.8p+1, 0xc020000000000000ull},
    {Fn::kPow, 0x1.000001ad7f29bp+0, 0x1.dcd65p+29, 0x48f349445c228792ull},
    {Fn::kPow, 0x1.ff7ced916872bp-1, 0x1.6954p+19, 0x000000000000003bull},
    {Fn::kPow, 0x1.cp+2, 0x1p-2, 0x3ffa0675250ee9f2ull},
    {Fn::kPow, 0x1.999999999999ap-1, 0x1.5555555555555p-3, 0x3feed4ee3096f5b1ull},
    {Fn::kPow, 0x1p+1, -0x1.0c8p+10, 0x0000000000000001ull},
    {Fn::kPow, 0x1.4p+3, 0x1.344p+8, 0x7fefa788589d81d3ull},
    {Fn::kTanh, 0x1.999999999999ap-4, 0x0p+0, 0x3fb983d7795f413aull},
    {Fn::kTanh, 0x1.6666666666666p-2, 0x0p+0, 0x3fd5872d4a8651d6ull},
    {Fn::kTanh, 0x1p+0, 0x0p+0, 0x3fe85efab514f394ull},
    {Fn::kTanh, -0x1.8p+1, 0x0p+0, 0xbfefd77d111a0b00ull},
    {Fn::kTanh, 0x1.4p+3, 0x0p+0, 0x3feffffffdc96f35ull},
    {Fn::kTanh, 0x1.3e66666666666p+4, 0x0p+0, 0x3ff0000000000000ull},
    {Fn::kTanh, 0x1.12e0be826d695p-30, 0x0p+0, 0x3e112e0be826d695ull},
    {Fn::kHypot, 0x1.8p+1, 0x1p+2, 0x4014000000000000ull},
    {Fn::kHypot, 0x1.7e43c8800759cp+996, 0x1.7e43c8800759cp+996, 0x7e40e4d50f99b211ull},
    {Fn::kHypot, 0x0.00000000007e8p-1022, 0x0.00000000017b8p-1022, 0x0000000000001900ull},
    {Fn::kHypot, 0x1p+0, 0x1.b7cdfd9d7bdbbp-34, 0x3ff0000000000000ull},
    {Fn::kHypot, 0x1.6p+2, -0x1.2p+1, 0x4017c50cefc9feaaull},
    {Fn::kHypot, 0x1.999999999999ap-4, 0x1.999999999999ap-3, 0x3fcc9f25c5bfeddaull},
};

// One fixed case for each of the twelve functions, through the float overloads.
constexpr Fixed<float, std::uint32_t> kFixedFloat[] = {
    {Fn::kSin, 0x1p-1f, 0x0p+0f, 0x3ef57744u},         {Fn::kCos, 0x1.9p+6f, 0x0p+0f, 0x3f5cc0eeu},
    {Fn::kExp, -0x1.d9999ap+1f, 0x0p+0f, 0x3cca88feu}, {Fn::kPow, 0x1.333334p-2f, 0x1p+1f, 0x3db851ecu},
    {Fn::kHypot, 0x1.8p+0f, -0x1.4p+1f, 0x403a9728u},  {Fn::kAtan2, -0x1p+0f, -0x1p-1f, 0xc0023454u},
    {Fn::kLog2, 0x1.5p+2f, 0x0p+0f, 0x40191bbbu},      {Fn::kTanh, 0x1.99999ap-1f, 0x0p+0f, 0x3f29fe50u},
    {Fn::kLog10, 0x1.cp+2f, 0x0p+0f, 0x3f585858u},     {Fn::kTan, 0x1.333334p+0f, 0x0p+0f, 0x40249e23u},
    {Fn::kAtan, 0x1p+2f, 0x0p+0f, 0x3fa9b465u},        {Fn::kLog, 0x1.99999ap-3f, 0x0p+0f, 0xbfce0210u},
};

// Bits are compared, not values, so a recorded -0 or a last-bit difference fails; evaluate is
// called again only to print the result.
TEST(PortableMath, GivesTheRecordedBitsOnEveryPlatform) {
  for (const auto& c : kFixedDouble)
    EXPECT_EQ(bitsOf(evaluate(c.f, c.a, c.b)), c.bits)
        << call(c.f, c.a, c.b) << " gives " << hex(evaluate(c.f, c.a, c.b)) << ", recorded "
        << hex(std::bit_cast<double>(c.bits));
  for (const auto& c : kFixedFloat)
    EXPECT_EQ(bitsOf(evaluate(c.f, c.a, c.b)), c.bits)
        << call(c.f, c.a, c.b) << " (float) gives " << hex(evaluate(c.f, c.a, c.b)) << ", recorded "
        << hex(std::bit_cast<float>(c.bits));
}

// --- C99's special values (Annex F) ---------------------------------------------------------------

constexpr double kInf = std::numeric_limits<double>::infinity();
// In the expected column a NaN means any NaN: the payload and sign are not checked.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The doubles nearest pi/2 and pi, which is what atan and atan2 must give at infinities and on the
// axes.
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kPi = 0x1.921fb54442d18p+1;

// One argument or pair with its exact expected result.
struct Special {
  Fn f;
  double a, b, expected;  // NaN: any NaN
};

// Some cases give a number despite a NaN argument: pow(NaN, 0) and pow(1, NaN) give 1, and hypot
// with an infinity gives infinity beside a NaN; signs of zero matter, for example pow(-0, 3) = -0
// but pow(-0, 2) = +0.
constexpr Special kSpecials[] = {
    {Fn::kSin, 0.0, 0, 0.0},
    {Fn::kSin, -0.0, 0, -0.0},
    {Fn::kSin, kInf, 0, kNaN},
    {Fn::kSin, -kInf, 0, kNaN},
    {Fn::kSin, kNaN, 0, kNaN},
    {Fn::kCos, -0.0, 0, 1.0},
    {Fn::kCos, kInf, 0, kNaN},
    {Fn::kTan, -0.0, 0, -0.0},
    {Fn::kTan, kInf, 0, kNaN},
    {Fn::kAtan, -0.0, 0, -0.0},
    {Fn::kAtan, kInf, 0, kHalfPi},
    {Fn::kAtan, -kInf, 0, -kHalfPi},
    {Fn::kAtan, kNaN, 0, kNaN},
    {Fn::kExp, 0.0, 0, 1.0},
    {Fn::kExp, -0.0, 0, 1.0},
    {Fn::kExp, kInf, 0, kInf},
    {Fn::kExp, -kInf, 0, 0.0},
    {Fn::kExp, 1000.0, 0, kInf},
    {Fn::kExp, -1000.0, 0, 0.0},
    {Fn::kExp, kNaN, 0, kNaN},
    {Fn::kLog, 1.0, 0, 0.0},
    {Fn::kLog, 0.0, 0, -kInf},
    {Fn::kLog, -0.0, 0, -kInf},
    {Fn::kLog, -1.0, 0, kNaN},
    {Fn::kLog, kInf, 0, kInf},
    {Fn::kLog, -kInf, 0, kNaN},
    {Fn::kLog2, 1.0, 0, 0.0},
    {Fn::kLog2, 8.0, 0, 3.0},
    {Fn::kLog2, 0x1p-1074, 0, -1074.0},
    {Fn::kLog2, 0.0, 0, -kInf},
    {Fn::kLog10, 1.0, 0, 0.0},
    {Fn::kLog10, 1000.0, 0, 3.0},
    {Fn::kLog10, 1e22, 0, 22.0},
    {Fn::kLog10, -2.0, 0, kNaN},
    {Fn::kTanh, -0.0, 0, -0.0},
    {Fn::kTanh, kInf, 0, 1.0},
    {Fn::kTanh, -kInf, 0, -1.0},
    {Fn::kTanh, kNaN, 0, kNaN},
    {Fn::kPow, kNaN, 0.0, 1.0},
    {Fn::kPow, 1.0, kNaN, 1.0},
    {Fn::kPow, 2.0, 10.0, 1024.0},
    {Fn::kPow, 9.0, 0.5, 3.0},
    {Fn::kPow, -2.0, 3.0, -8.0},
    {Fn::kPow, -2.0, 0.5, kNaN},
    {Fn::kPow, -1.0, kInf, 1.0},
    {Fn::kPow, -1.0, 0x1p70, 1.0},
    {Fn::kPow, 0.5, kInf, 0.0},
    {Fn::kPow, 0.5, -kInf, kInf},
    {Fn::kPow, 2.0, kInf, kInf},
    {Fn::kPow, 2.0, -kInf, 0.0},
    {Fn::kPow, -0.0, 3.0, -0.0},
    {Fn::kPow, -0.0, 2.0, 0.0},
    {Fn::kPow, -0.0, -3.0, -kInf},
    {Fn::kPow, -0.0, -2.0, kInf},
    {Fn::kPow, 0.0, -0.5, kInf},
    {Fn::kPow, -kInf, 3.0, -kInf},
    {Fn::kPow, -kInf, -3.0, -0.0},
    {Fn::kPow, -kInf, 2.0, kInf},
    {Fn::kPow, kInf, -1.0, 0.0},
    {Fn::kPow, 2.0, 0x1p70, kInf},
    {Fn::kPow, -2.0, 0x1p70, kInf},
    {Fn::kPow, 10.0, 400.0, kInf},
    {Fn::kPow, 10.0, -400.0, 0.0},
    {Fn::kPow, -10.0, -401.0, -0.0},
    {Fn::kPow, kNaN, 1.0, kNaN},
    {Fn::kAtan2, 0.0, 0.0, 0.0},
    {Fn::kAtan2, -0.0, 0.0, -0.0},
    {Fn::kAtan2, 0.0, -0.0, kPi},
    {Fn::kAtan2, -0.0, -0.0, -kPi},
    {Fn::kAtan2, 0.0, -1.0, kPi},
    {Fn::kAtan2, -0.0, 1.0, -0.0},
    {Fn::kAtan2, 1.0, 0.0, kHalfPi},
    {Fn::kAtan2, -1.0, -0.0, -kHalfPi},
    {Fn::kAtan2, 1.0, -kInf, kPi},
    {Fn::kAtan2, -1.0, kInf, -0.0},
    {Fn::kAtan2, kInf, 5.0, kHalfPi},
    {Fn::kAtan2, kInf, kInf, 0x1.921fb54442d18p-1},
    {Fn::kAtan2, -kInf, -kInf, -0x1.2d97c7f3321d2p+1},
    {Fn::kAtan2, kNaN, 1.0, kNaN},
    {Fn::kHypot, 3.0, 4.0, 5.0},
    {Fn::kHypot, -0.0, 0.0, 0.0},
    {Fn::kHypot, kInf, kNaN, kInf},
    {Fn::kHypot, kNaN, -kInf, kInf},
    {Fn::kHypot, kNaN, 1.0, kNaN},
    {Fn::kHypot, 1.5e308, 1.5e308, kInf},
    {Fn::kHypot, 1e308, 1e308, 0x1.92c80954c51f5p+1023},
    {Fn::kHypot, 0x1p-1074, 0.0, 0x1p-1074},
};

// Where NaN is expected any NaN passes; otherwise the bits must match, so returning +0 for -0
// fails.
TEST(PortableMath, FollowsC99AtZerosInfinitiesAndNaN) {
  for (const Special& c : kSpecials) {
    const double r = evaluate(c.f, c.a, c.b);
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(r)) << call(c.f, c.a, c.b) << " gives " << hex(r);
    else
      EXPECT_EQ(bitsOf(r), bitsOf(c.expected)) << call(c.f, c.a, c.b) << " gives " << hex(r);
  }
}

// --- round and lround ---------------------------------------------------------------------------

struct RoundCase {
  // The argument of round and lround.
  double x;
  double nearest;           // round(x): halves away from zero, x's sign on a zero
  // The 64-bit result lround must give, kOutOfRange where the rounded value does not fit.
  std::int64_t nearestInt;  // lround(x)
};

// lround must give INT64_MIN for NaN, infinities and every value beyond the int64 range; -2^63
// also rounds to INT64_MIN exactly, so the table does not tell it apart from out of range.
constexpr std::int64_t kOutOfRange = std::numeric_limits<std::int64_t>::min();

// Halves round away from zero, not to even: 2.5 gives 3 and -2.5 gives -3; from 2^52 on every
// double is an integer and comes back unchanged.
constexpr RoundCase kRoundCases[] = {
    {0.0, 0.0, 0},
    {-0.0, -0.0, 0},
    {0.3, 0.0, 0},
    {-0.3, -0.0, 0},
    {0.5, 1.0, 1},
    {-0.5, -1.0, -1},
    {1.5, 2.0, 2},
    {2.5, 3.0, 3},
    {-2.5, -3.0, -3},
    {0.49999999999999994, 0.0, 0},  // 0.5 - 2^-54: adding 0.5 first would round it up to 1
    {-0.49999999999999994, -0.0, 0},
    {0x1.fffffffffffffp+51, 0x1p52, 4503599627370496},  // 2^52 - 0.5, the last half
    {-0x1.fffffffffffffp+51, -0x1p52, -4503599627370496},
    {0x1p52 + 1, 0x1p52 + 1, 4503599627370497},
    {0x1p53, 0x1p53, 9007199254740992},
    {0x1p53 + 2, 0x1p53 + 2, 9007199254740994},
    {-0x1p53, -0x1p53, -9007199254740992},
    {3e9, 3e9, 3000000000},  // beyond 32 bits, where a 32-bit long gives up
    {-3e9 - 0.5, -3e9 - 1, -3000000001},
    {0x1.fffffffffffffp+62, 0x1.fffffffffffffp+62, 9223372036854774784},  // the largest below 2^63
    {-0x1p63, -0x1p63, kOutOfRange},                                      // -2^63 itself, which is INT64_MIN
    {0x1p63, 0x1p63, kOutOfRange},
    {-0x1.0000000000001p+63, -0x1.0000000000001p+63, kOutOfRange},
    {1e300, 1e300, kOutOfRange},
    {kInf, kInf, kOutOfRange},
    {-kInf, -kInf, kOutOfRange},
    {kNaN, kNaN, kOutOfRange},
    {1e-300, 0.0, 0},
};

// lround is checked on every case, NaN included; round's NaN result is checked only as a NaN.
TEST(PortableMath, RoundsHalvesAwayFromZeroToA64BitInteger) {
  for (const RoundCase& c : kRoundCases) {
    EXPECT_EQ(pmath::lround(c.x), c.nearestInt) << "lround(" << hex(c.x) << ")";
    const double r = pmath::round(c.x);
    if (std::isnan(c.x))
      EXPECT_TRUE(std::isnan(r));
    else
      EXPECT_EQ(bitsOf(r), bitsOf(c.nearest)) << "round(" << hex(c.x) << ") gives " << hex(r);
  }
  // The float overloads: -2.5f rounds away to -3, and 0.49999997f, the float just below 0.5, must
  // give +0 rather than 1.
  EXPECT_EQ(bitsOf(pmath::round(-2.5f)), bitsOf(-3.0f));
  EXPECT_EQ(bitsOf(pmath::round(0.49999997f)), bitsOf(0.0f));
  EXPECT_EQ(pmath::lround(2.5f), 3);
}

#if defined(MAROVEL_HAVE_MPFR)

// --- Against MPFR ---------------------------------------------------------------------------------

// MPFR's correctly rounded result in a binary format of `precision` bits with that format's
// exponent range and subnormals (double: 53, -1073, 1024; float: 24, -148, 128), nearest even;
// and the error of a result against the true value, in ulps of the true value.
class Reference {
 public:
  // 256 bits hold any double argument exactly and leave the true value far more precise than the
  // result; rounded_ gets its precision afresh on each call, and the lists of mpfr_inits2 and
  // mpfr_clears end with a null pointer.
  Reference() {
    mpfr_inits2(256, a_, b_, exact_, diff_, static_cast<mpfr_ptr>(nullptr));
    mpfr_init2(rounded_, 53);
  }
  // Frees the five numbers initialised in the constructor.
  ~Reference() { mpfr_clears(a_, b_, exact_, diff_, rounded_, static_cast<mpfr_ptr>(nullptr)); }
  // Copying would share the numbers the destructor clears, so it is deleted.
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  // MPFR's exponent range is global state, so it is saved and put back; the arguments are set
  // before the range is narrowed so they are not affected by it.
  double correctlyRounded(Fn f, double a, double b, int precision, int emin, int emax) {
    const mpfr_exp_t oldMin = mpfr_get_emin(), oldMax = mpfr_get_emax();
    mpfr_set_prec(rounded_, precision);
    mpfr_set_d(a_, a, MPFR_RNDN);
    mpfr_set_d(b_, b, MPFR_RNDN);
    // MPFR's significands lie in [1/2, 1): the least double subnormal 2^-1074 is 1/2 * 2^-1073,
    // and the largest finite double lies just below 2^1024.
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    // The ternary value (the sign of rounded minus exact) lets check_range and subnormalize round
    // once more without rounding twice.
    int inexact = apply(f, rounded_);
    // Brings a result outside the narrowed exponent range to an infinity or a zero, as the format
    // would.
    inexact = mpfr_check_range(rounded_, inexact, MPFR_RNDN);
    // Below the normal range this rounds the result again to the fewer bits a subnormal has.
    mpfr_subnormalize(rounded_, inexact, MPFR_RNDN);
    const double r = mpfr_get_d(rounded_, MPFR_RNDN);  // exact: the value is one of the format's
    mpfr_set_emin(oldMin);
    mpfr_set_emax(oldMax);
    return r;
  }
  // Double: 53 bits, exponents -1073 to 1024 in MPFR's convention.
  double correctlyRounded(Fn f, double a, double b) { return correctlyRounded(f, a, b, 53, -1073, 1024); }
  // Float arguments widen to double exactly, and the 24-bit result fits float exactly, so the
  // conversion back loses nothing.
  float correctlyRounded(Fn f, float a, float b) { return float(correctlyRounded(f, a, b, 24, -148, 128)); }

  // |result - f(a, b)| in ulps of f(a, b), in the format with `precision` bits whose least normal
  // exponent is `least` (double: 53 and -1022); 0 where the true value is zero or not finite.
  double ulpError(Fn f, double a, double b, double result, int precision, int least) {
    // Recomputes the true value at 256 bits into exact_, apart from the rounded result.
    mpfr_set_d(a_, a, MPFR_RNDN);
    mpfr_set_d(b_, b, MPFR_RNDN);
    apply(f, exact_);
    // A true value of NaN, infinity or zero, or a result that is not finite, yields 0 here; check
    // judges those cases by bits instead.
    if (!mpfr_number_p(exact_) || mpfr_zero_p(exact_) || !std::isfinite(result)) return 0.0;
    // mpfr_get_exp is one above the top power of two, so minus 1 gives floor(log2 |exact|);
    // clamping at least keeps the subnormal ulp fixed at 2^(least - precision + 1).
    const long binade = std::max<long>(long(mpfr_get_exp(exact_)) - 1, least);
    mpfr_sub_d(diff_, exact_, result, MPFR_RNDN);
    mpfr_abs(diff_, diff_, MPFR_RNDN);
    // Dividing by the ulp 2^(binade - precision + 1) is a multiply by 2^(precision - 1 - binade):
    // for a true value of 1.5 in double, binade is 0 and the difference is scaled by 2^52.
    mpfr_mul_2si(diff_, diff_, precision - 1 - binade, MPFR_RNDN);
    return mpfr_get_d(diff_, MPFR_RNDN);
  }

 private:
  // Evaluates f of a_ (and b_) into r in round-to-nearest at r's precision and returns MPFR's
  // ternary value.
  int apply(Fn f, mpfr_t r) {
    switch (f) {
      case Fn::kSin:
        return mpfr_sin(r, a_, MPFR_RNDN);
      case Fn::kCos:
        return mpfr_cos(r, a_, MPFR_RNDN);
      case Fn::kTan:
        return mpfr_tan(r, a_, MPFR_RNDN);
      case Fn::kAtan:
        return mpfr_atan(r, a_, MPFR_RNDN);
      case Fn::kAtan2:
        return mpfr_atan2(r, a_, b_, MPFR_RNDN);
      case Fn::kExp:
        return mpfr_exp(r, a_, MPFR_RNDN);
      case Fn::kLog:
        return mpfr_log(r, a_, MPFR_RNDN);
      case Fn::kLog2:
        return mpfr_log2(r, a_, MPFR_RNDN);
      case Fn::kLog10:
        return mpfr_log10(r, a_, MPFR_RNDN);
      case Fn::kPow:
        return mpfr_pow(r, a_, b_, MPFR_RNDN);
      case Fn::kTanh:
        return mpfr_tanh(r, a_, MPFR_RNDN);
      case Fn::kHypot:
        return mpfr_hypot(r, a_, b_, MPFR_RNDN);
    }
    return 0;
  }

  // a_ and b_ hold the arguments, exact_ the 256-bit value, diff_ the error, rounded_ the result
  // at the format's precision.
  mpfr_t a_, b_, exact_, diff_, rounded_;
};

// How many steps of the format lie between x and y (0 for -0 and +0).
template <typename Bits, typename T>
std::uint64_t stepsBetween(T x, T y) {
  // kSign is the top bit of the format's bit pattern.
  constexpr Bits kSign = Bits(1) << (sizeof(Bits) * 8 - 1);
  // Maps bits to an integer that orders as the values do: a positive pattern as it stands, a
  // negative one as minus its magnitude, so -0 and +0 both map to 0 and neighbouring values differ
  // by 1.
  auto ordinal = [&](T v) {
    const Bits b = std::bit_cast<Bits>(v);
    return (b & kSign) ? -std::int64_t(b & ~kSign) : std::int64_t(b);
  };
  // For example the least positive subnormal and its negative are 2 steps apart; magnitudes stay
  // below 2^63, so d cannot overflow.
  const std::int64_t d = ordinal(x) - ordinal(y);
  return d < 0 ? std::uint64_t(-d) : std::uint64_t(d);
}

// Deterministic arguments: SplitMix64, mapped by hand (the standard's distributions differ between
// libraries).
class Arguments {
 public:
  // The same SplitMix64 steps as next below; a fixed seed gives the same arguments on every
  // platform.
  explicit Arguments(std::uint64_t seed) : state_(seed) {}
  // The top 53 bits scaled by 2^-53 give a value in [0, 1) that a double holds exactly.
  double unit() { return double(next() >> 11) * 0x1p-53; }
  double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
  // |x| spread evenly over the binades from lo to hi (0 < lo < hi), with a random sign if asked.
  double logUniform(double lo, double hi, bool withSign) {
    // The base-2 exponent is uniform, so each binade gets about the same share: from 2^-1074 to
    // 2^1023 the span is 2097 binades.
    const double x = std::exp2(std::log2(lo) + (std::log2(hi) - std::log2(lo)) * unit());
    // The sign costs one more draw only when asked for, so the sequence of arguments depends on
    // the Spread of each domain.
    return withSign && (next() & 1) != 0 ? -x : x;
  }

 private:
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t state_;
};

// kUniform draws the value itself evenly; the logarithmic spreads draw its binade evenly, with or
// without a random sign.
enum class Spread { kUniform, kLogarithmic, kLogarithmicSigned };

// One range of arguments for one function.
struct Domain {
  Fn f;
  Spread spread;
  double lo, hi;    // the first argument
  double blo, bhi;  // the second: uniform, or spread as the first where both are 0
  // How many random arguments or pairs are drawn from this range.
  int count;
};

// The ranges forge and the music path use, then wider ones.
constexpr Domain kDomains[] = {
    {Fn::kSin, Spread::kUniform, -6.3, 6.3, 0, 0, 4000},
    {Fn::kSin, Spread::kUniform, -2e5, 2e5, 0, 0, 4000},
    {Fn::kSin, Spread::kLogarithmicSigned, 0x1p-30, 0x1p20, 0, 0, 3000},
    {Fn::kSin, Spread::kLogarithmicSigned, 0x1p20, 0x1p1023, 0, 0, 1500},
    {Fn::kCos, Spread::kUniform, -6.3, 6.3, 0, 0, 4000},
    {Fn::kCos, Spread::kUniform, -2e5, 2e5, 0, 0, 4000},
    {Fn::kCos, Spread::kLogarithmicSigned, 0x1p-30, 0x1p20, 0, 0, 3000},
    {Fn::kCos, Spread::kLogarithmicSigned, 0x1p20, 0x1p1023, 0, 0, 1500},
    {Fn::kTan, Spread::kUniform, -10, 10, 0, 0, 4000},
    {Fn::kTan, Spread::kLogarithmicSigned, 0x1p-30, 0x1p40, 0, 0, 3000},
    {Fn::kAtan, Spread::kUniform, -4, 4, 0, 0, 4000},
    {Fn::kAtan, Spread::kLogarithmicSigned, 0x1p-30, 0x1p62, 0, 0, 4000},
    {Fn::kAtan2, Spread::kUniform, -1000, 1000, -1000, 1000, 5000},
    {Fn::kAtan2, Spread::kLogarithmicSigned, 0x1p-1074, 0x1p1023, 0, 0, 4000},
    {Fn::kExp, Spread::kUniform, -30, 5, 0, 0, 4000},
    {Fn::kExp, Spread::kUniform, -746, 710, 0, 0, 4000},
    {Fn::kExp, Spread::kLogarithmicSigned, 0x1p-60, 1, 0, 0, 2000},
    {Fn::kLog, Spread::kUniform, 0.5, 2, 0, 0, 4000},
    {Fn::kLog, Spread::kLogarithmic, 0x1p-1074, 0x1p1023, 0, 0, 4000},
    {Fn::kLog2, Spread::kUniform, 0.5, 8, 0, 0, 4000},
    {Fn::kLog2, Spread::kLogarithmic, 0x1p-1074, 0x1p1023, 0, 0, 4000},
    {Fn::kLog10, Spread::kUniform, 0.001, 2, 0, 0, 4000},
    {Fn::kLog10, Spread::kLogarithmic, 0x1p-1074, 0x1p1023, 0, 0, 4000},
    {Fn::kPow, Spread::kUniform, 0, 1, 0, 30, 5000},
    {Fn::kPow, Spread::kLogarithmic, 0x1p-30, 0x1p30, -20, 20, 4000},
    {Fn::kPow, Spread::kUniform, 0.5, 2, -1000, 1000, 3000},
    {Fn::kPow, Spread::kLogarithmic, 0x1p-1074, 0x1p1023, -1.2, 1.2, 3000},
    {Fn::kTanh, Spread::kUniform, -25, 25, 0, 0, 4000},
    {Fn::kTanh, Spread::kLogarithmicSigned, 0x1p-30, 2, 0, 0, 3000},
    {Fn::kHypot, Spread::kUniform, -1e4, 1e4, -1e4, 1e4, 4000},
    {Fn::kHypot, Spread::kLogarithmicSigned, 0x1p-1074, 0x1p1023, 0, 0, 4000},
};

// Arguments where the functions are easy to get wrong: zeros, the extremes, the least subnormal,
// exact cases, the thresholds, and near multiples of pi/2 (double(pi), and the double nearest one
// of all).
const std::vector<double> kEdgeArguments = {0.0,
                                            -0.0,
                                            0x1p-1074,
                                            -0x1p-1074,
                                            0x1p-1022,
                                            1e-300,
                                            0x1p-30,
                                            0x1p-26,
                                            0.5,
                                            1.0,
                                            -1.0,
                                            2.0,
                                            3.0,
                                            10.0,
                                            0.1,
                                            0x1.921fb54442d18p+0,
                                            0x1.921fb54442d18p+1,
                                            0x1.921fb54442d18p+2,
                                            0x1.6ac5b262ca1ffp+849,
                                            0x1p20,
                                            1e22,
                                            709.78,
                                            709.79,
                                            -745.0,
                                            -745.2,
                                            19.9,
                                            20.0,
                                            0x1p60,
                                            1e300,
                                            0x1.fffffffffffffp+1023,
                                            -0x1.fffffffffffffp+1023,
                                            kInf,
                                            -kInf,
                                            kNaN};

// count checks made, misses beyond one step (these fail), notCorrectlyRounded results that differ
// from MPFR's at all (only reported), and the largest ulp error with the call that gave it.
struct Tally {
  int count = 0, misses = 0, notCorrectlyRounded = 0;
  double worst = 0;
  std::string worstCall;
};

// One result against MPFR: within one step of the correctly rounded value, and the very value
// where that is a zero, an infinity or NaN.
template <typename T, typename Bits>
void check(Reference& reference, Tally& tally, Fn f, T a, T b) {
  // The implementation's result, then MPFR's rounding of the true value to the same format.
  const T mine = evaluate(f, a, b);
  const T wanted = reference.correctlyRounded(f, a, b);
  ++tally.count;
  // A zero, infinity or NaN on either side demands the very bits: a step from zero is the least
  // subnormal and a step from the largest finite is infinity, and stepsBetween counts -0 against
  // +0 as 0 steps.
  const bool special = !std::isfinite(wanted) || wanted == 0 || !std::isfinite(mine) || mine == 0;
  // Two NaNs count as the same whatever their bits.
  const bool same = std::isnan(wanted) ? std::isnan(mine) : bitsOf(mine) == bitsOf(wanted);
  // Only the first ten misses are printed; the rest are still counted.
  if (!(special ? same : stepsBetween<Bits>(mine, wanted) <= 1) && ++tally.misses <= 10)
    ADD_FAILURE() << call(f, a, b) << " gives " << hex(double(mine)) << ", correctly rounded "
                  << hex(double(wanted));
  // Within one step but not equal still counts here, for the summary only.
  if (!same) ++tally.notCorrectlyRounded;
  // The float result is widened to double for the error; float uses 24 bits and a least normal
  // exponent of -126.
  const double error = sizeof(T) == sizeof(double) ? reference.ulpError(f, a, b, mine, 53, -1022)
                                                   : reference.ulpError(f, a, b, mine, 24, -126);
  if (error > tally.worst) {
    tally.worst = error;
    tally.worstCall = call(f, a, b);
  }
}

// One line per function and format, printed whether or not the test passes.
void report(const char* format, Fn f, const Tally& t) {
  std::printf(
      "[ pmath    ] %-5s %-6s %6d arguments: largest error %.4f ulp at %s; %d not correctly rounded\n",
      nameOf(f), format, t.count, t.worst, t.worstCall.c_str(), t.notCorrectlyRounded);
}

// All twelve functions, in the order the summary lines appear.
constexpr Fn kFunctions[] = {Fn::kSin, Fn::kCos,  Fn::kTan,   Fn::kAtan, Fn::kAtan2, Fn::kExp,
                             Fn::kLog, Fn::kLog2, Fn::kLog10, Fn::kPow,  Fn::kTanh,  Fn::kHypot};

// One Arguments stream runs through every domain of every function, so a domain's arguments depend
// on all draws before it; adding or reordering a domain changes the arguments after it.
TEST(PortableMath, StaysWithinOneUlpOfMpfr) {
  Reference reference;
  Arguments args(0x706d617468ull);
  for (Fn f : kFunctions) {
    Tally tally;
    for (const Domain& d : kDomains) {
      // Only this function's domains, so the tally and the summary are per function.
      if (d.f != f) continue;
      for (int i = 0; i < d.count; ++i) {
        double a = 0, b = 0;
        if (d.spread == Spread::kUniform) {
          a = args.uniform(d.lo, d.hi);
          if (takesTwo(f)) b = args.uniform(d.blo, d.bhi);
        } else {
          const bool withSign = d.spread == Spread::kLogarithmicSigned;
          a = args.logUniform(d.lo, d.hi, withSign);
          if (takesTwo(f))
            b = d.blo == 0 && d.bhi == 0 ? args.logUniform(d.lo, d.hi, withSign) : args.uniform(d.blo, d.bhi);
        }
        check<double, std::uint64_t>(reference, tally, f, a, b);
      }
    }
    // One-argument functions take each of the 34 edge values once; two-argument ones take every
    // ordered pair, 34 * 34 = 1156.
    for (double a : kEdgeArguments) {
      if (!takesTwo(f)) {
        check<double, std::uint64_t>(reference, tally, f, a, 0.0);
        continue;
      }
      for (double b : kEdgeArguments) check<double, std::uint64_t>(reference, tally, f, a, b);
    }
    report("double", f, tally);
    EXPECT_EQ(tally.misses, 0) << nameOf(f) << ": " << tally.misses << " of " << tally.count
                               << " beyond 1 ulp";
  }
}

// Only the uniform domains are used, 1500 arguments each whatever their count, drawn in double and
// rounded to float, from a seed of their own.
TEST(PortableMath, FloatFormsStayWithinOneUlpOfMpfr) {
  Reference reference;
  Arguments args(0x666c6f6174ull);
  for (Fn f : kFunctions) {
    Tally tally;
    for (const Domain& d : kDomains) {
      if (d.f != f || d.spread != Spread::kUniform) continue;
      for (int i = 0; i < 1500; ++i) {
        const float a = float(args.uniform(d.lo, d.hi));
        // One-argument functions get 0 as the unused second argument.
        const float b = takesTwo(f) ? float(args.uniform(d.blo, d.bhi)) : 0.0f;
        check<float, std::uint32_t>(reference, tally, f, a, b);
      }
    }
    report("float", f, tally);
    EXPECT_EQ(tally.misses, 0) << nameOf(f) << ": " << tally.misses << " of " << tally.count
                               << " beyond 1 ulp";
  }
}

#endif  // MAROVEL_HAVE_MPFR

}  // namespace
}  // namespace marovel::core
