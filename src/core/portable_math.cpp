// portable_math.cpp: elementary functions in double from IEEE basic operations alone.
//
// How each function keeps within 1 ulp (u = 2^-53, the unit roundoff):
// - Every function computes its result as an unevaluated sum hi + lo of two doubles (a
//   double-double) whose relative error is below 2^-58, then rounds hi + lo once. The result is
//   then within 0.5 ulp + 2^-58 / u ulp < 0.54 ulp of the true value; the bound of each function
//   is stated beside it: 0.5 + 2^-13 ulp or better for most, 0.5 + 2^-6.5 for atan and atan2 and
//   0.53 for pow. (Against MPFR, no argument the tests try is off by more than 0.5005 ulp.) The
//   double-double steps are the algorithms of Joldes, Muller and Popescu, "Tight and rigorous error
//   bounds for basic building blocks of double-word arithmetic" (2017): addition within 3u^2,
//   product within 7u^2, quotient within 15u^2 of the exact result, a few 2^-104 each, which is
//   nothing beside the budget.
// - The series are Taylor series with coefficients rounded to double, or to double-double for
//   the leading ones; only the small tail is summed in plain double, where its rounding errors (a
//   few u relative to the tail) count for little in the result. The bounds on the first term left
//   out are stated beside each series.
// - Argument reduction is exact or within 2^-74 relative (see reduce and reduceLarge); exp's is
//   by a table of 2^(j/64) that MPFR computed, written out below.
// The results below DBL_MIN (exp and pow of large negative arguments) are rounded correctly to the
// subnormal grid from the double-double; hypot's and atan2's tiny results (only from subnormal
// arguments) are rounded twice, which keeps them within 1 ulp.
#include "core/portable_math.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>  // std::fabs and std::sqrt: exact operations
#include <cstdint>
#include <limits>
#include <utility>

namespace marovel::core::pmath {
namespace {

// --- Bits -----------------------------------------------------------------------------------------

constexpr std::uint64_t kSignBit = 0x8000000000000000ull;
constexpr std::uint64_t kMantissaBits = 0x000FFFFFFFFFFFFFull;
constexpr std::uint64_t kExponentOne = 0x3FF0000000000000ull;
constexpr int kMantissaWidth = 52;
constexpr int kExponentBias = 1023;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline std::uint64_t bitsOf(double x) { return __builtin_bit_cast(std::uint64_t, x); }
inline double fromBits(std::uint64_t b) { return __builtin_bit_cast(double, b); }
inline bool isNaN(double x) { return x != x; }
inline bool isInf(double x) { return (bitsOf(x) & ~kSignBit) == 0x7FF0000000000000ull; }
// |x| and the magnitude of x with the sign of s, by the sign bit alone.
inline double magnitude(double x) { return fromBits(bitsOf(x) & ~kSignBit); }
inline double copySign(double x, double s) {
  return fromBits((bitsOf(x) & ~kSignBit) | (bitsOf(s) & kSignBit));
}
// 2^k for -1022 <= k <= 1023.
inline double twoTo(int k) { return fromBits(std::uint64_t(k + kExponentBias) << kMantissaWidth); }
// x 2^k for any k: exact when the result is normal, one rounding when it is subnormal.
inline double scale(double x, int k) {
  while (k > 1000) x *= twoTo(1000), k -= 1000;
  while (k < -1000) x *= twoTo(-1000), k += 1000;
  return x * twoTo(k);
}
// floor(log2 |x|) for finite x != 0, subnormals included.
inline int exponentOf(double x) {
  const std::uint64_t b = bitsOf(x) & ~kSignBit;
  const int biased = int(b >> kMantissaWidth);
  if (biased != 0) return biased - kExponentBias;
  return (63 - std::countl_zero(b)) - 1074;
}
// The whole number nearest v for |v| < 2^51: adding 1.5 * 2^52 leaves no fraction bits, so the
// addition rounds v (to nearest, the mode the program never changes), and taking it off is exact.
inline double nearestWhole(double v) {
  constexpr double kShift = 0x1.8p52;
  return (v + kShift) - kShift;
}

// --- Double-double arithmetic (hi + lo, |lo| <= ulp(hi) / 2) ----------------------------------

struct DD {
  double hi, lo;
};

// a + b exactly (Knuth's TwoSum).
inline DD twoSum(double a, double b) {
  const double s = a + b, bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
// a + b exactly, for |a| >= |b| or a = 0 (Dekker's Fast2Sum).
inline DD fastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}
// a * b exactly, for |a|, |b| < 2^995 and no underflow (Dekker's product with Veltkamp's split).
inline DD twoProd(double a, double b) {
  constexpr double kSplitter = 0x1p27 + 1;
  const double p = a * b;
  const double ca = kSplitter * a, ah = ca - (ca - a), al = a - ah;
  const double cb = kSplitter * b, bh = cb - (cb - b), bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}
inline DD add(DD a, DD b) {
  const DD s = twoSum(a.hi, b.hi), t = twoSum(a.lo, b.lo);
  const DD v = fastTwoSum(s.hi, s.lo + t.hi);
  return fastTwoSum(v.hi, t.lo + v.lo);
}
inline DD add(DD a, double b) {
  const DD s = twoSum(a.hi, b);
  return fastTwoSum(s.hi, a.lo + s.lo);
}
inline DD mul(DD a, DD b) {
  const DD p = twoProd(a.hi, b.hi);
  return fastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}
inline DD mul(DD a, double b) {
  const DD p = twoProd(a.hi, b);
  return fastTwoSum(p.hi, p.lo + a.lo * b);
}
inline DD div(DD a, DD b) {
  const double q = a.hi / b.hi;
  const DD r = mul(b, q);
  const DD d = twoSum(a.hi, -r.hi);
  const double t = d.hi + ((d.lo - r.lo) + a.lo);
  return fastTwoSum(q, t / b.hi);
}
inline DD neg(DD a) { return {-a.hi, -a.lo}; }
inline DD scaled(DD a, double power) { return {a.hi * power, a.lo * power}; }  // power = 2^k
inline double rounded(DD a) { return a.hi + a.lo; }

// c[0] + w (c[1] + w (c[2] + ...)) in double: the small tails of the series.
template <std::size_t N>
inline double horner(double w, const std::array<double, N>& c) {
  double acc = c[N - 1];
  for (std::size_t i = N - 1; i-- > 0;) acc = c[i] + w * acc;
  return acc;
}

// --- Constants (MPFR's values, rounded to nearest; the double-double ones split hi + lo) --------

constexpr DD kPi = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
constexpr DD kHalfPi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
// pi/2 = kP1 + kP2 + kP3 + 1.0e-37: kP1 and kP2 hold 33 bits each, so their products with a
// whole number below 2^20 are exact.
constexpr double kP1 = 0x1.921fb544p+0;
constexpr double kP2 = 0x1.0b4611a6p-34;
constexpr double kP3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// The bits of 2/pi after the binary point, 32 to a word: word i holds the bits of weight
// 2^-(32i+1) to 2^-(32i+32). Enough for the largest doubles (bits up to 2^-1162 are read).
constexpr std::array<std::uint32_t, 40> kTwoOverPiBits = {
    0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599, 0x3c439041, 0xfe5163ab, 0xdebbc561,
    0xb7246e3a, 0x424dd2e0, 0x06492eea, 0x09d1921c, 0xfe1deb1c, 0xb129a73e, 0xe88235f5, 0x2ebb4484,
    0xe99c7026, 0xb45f7e41, 0x3991d639, 0x835339f4, 0x9c845f8b, 0xbdf9283b, 0x1ff897ff, 0xde05980f,
    0xef2f118b, 0x5a0a6d1f, 0x6d367ecf, 0x27cb09b7, 0x4f463f66, 0x9e5fea2d, 0x7527bac7, 0xebe5f17b,
    0x3d0739f7, 0x8a5292ea, 0x6bfb5fb1, 0x1f8d5d08, 0x56033046, 0xfc7b6bab, 0xf0cfbc20, 0x9af4361d};
// ln 2 = kLn2Hi + kLn2Mid + 1.9e-31, kLn2Hi with 42 bits, so k kLn2Hi is exact for |k| < 2^11.
constexpr double kLn2Hi = 0x1.62e42fefa38p-1;
constexpr double kLn2Mid = 0x1.ef35793c7673p-45;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;
constexpr DD kInvLn2DD = {0x1.71547652b82fep+0, 0x1.777d0ffda0d24p-56};
constexpr DD kInvLn10 = {0x1.bcb7b1526e50ep-2, 0x1.95355baaafad3p-57};
// log10(2) = kLog10Of2Hi + kLog10Of2Mid + 2.8e-31, the first with 42 bits.
constexpr double kLog10Of2Hi = 0x1.34413509f78p-2;
constexpr double kLog10Of2Mid = 0x1.fef311f12b358p-46;
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;
// ln2/64 = kLn2Over64Hi + kLn2Over64Mid - 1.6e-30, the first with 36 bits, so k kLn2Over64Hi is
// exact for |k| < 2^17.
constexpr double kSixtyFourOverLn2 = 0x1.71547652b82fep+6;
constexpr double kLn2Over64Hi = 0x1.62e42fefap-7;
constexpr double kLn2Over64Mid = 0x1.cf79abc9e3b3ap-46;
// 2^(j/64), j = 0..63.
constexpr std::array<DD, 64> kExp2Sixtyfourths = {{
    {0x1p+0, 0x0p+0},
    {0x1.02c9a3e778061p+0, -0x1.19083535b085dp-56},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},
    {0x1.0874518759bc8p+0, 0x1.186be4bb284ffp-57},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},
    {0x1.0e3ec32d3d1a2p+0, 0x1.03a1727c57b53p-59},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},
    {0x1.1429aaea92dep+0, -0x1.32fbf9af1369ep-54},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},
    {0x1.1a35beb6fcb75p+0, 0x1.e5b4c7b4968e4p-55},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},
    {0x1.2063b88628cd6p+0, 0x1.dc775814a8495p-55},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},
    {0x1.26b4565e27cddp+0, 0x1.2bd339940e9d9p-55},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},
    {0x1.2d285a6e4030bp+0, 0x1.0024754db41d5p-54},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},
    {0x1.33c08b26416ffp+0, 0x1.32721843659a6p-54},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},
    {0x1.3a7db34e59ff7p+0, -0x1.5e436d661f5e3p-56},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},
    {0x1.4160a21f72e2ap+0, -0x1.ef3691c309278p-58},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80dp-59},
    {0x1.486a2b5c13cdp+0, 0x1.3c1a3b69062fp-56},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},
    {0x1.4f9b2769d2ca7p+0, -0x1.4b309d25957e3p-54},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},
    {0x1.56f4736b527dap+0, 0x1.9bb2c011d93adp-54},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},
    {0x1.5e76f15ad2148p+0, 0x1.ba6f93080e65ep-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},
    {0x1.6623882552225p+0, -0x1.bb60987591c34p-54},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},
    {0x1.6dfb23c651a2fp+0, -0x1.bbe3a683c88abp-57},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},
    {0x1.75feb564267c9p+0, -0x1.0245957316dd3p-54},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},
    {0x1.7e2f336cf4e62p+0, 0x1.05d02ba15797ep-56},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},
    {0x1.868d99b4492edp+0, -0x1.fc6f89bd4f6bap-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},
    {0x1.8f1ae99157736p+0, 0x1.5cc13a2e3976cp-55},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},
    {0x1.97d829fde4e5p+0, -0x1.d185b7c1b85d1p-54},
    {0x1.9c49182a3f09p+0, 0x1.c7c46b071f2bep-56},
    {0x1.a0c667b5de565p+0, -0x1.359495d1cd533p-54},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},
    {0x1.a9e6b5579fdbfp+0, 0x1.0fac90ef7fd31p-54},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},
    {0x1.b33a2b84f15fbp+0, -0x1.2805e3084d708p-57},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},
    {0x1.bcc1e904bc1d2p+0, 0x1.23dd07a2d9e84p-55},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},
    {0x1.c67f12e57d14bp+0, 0x1.2884dff483cadp-54},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},
    {0x1.d072d4a07897cp+0, -0x1.cbc3743797a9cp-54},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},
    {0x1.da9e603db3285p+0, 0x1.c2300696db532p-54},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},
    {0x1.e502ee78b3ff6p+0, 0x1.39e8980a9cc8fp-55},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},
    {0x1.efa1bee615a27p+0, 0x1.dc7f486a4b6bp-54},
    {0x1.f50765b6e454p+0, 0x1.9d3e12dd8a18bp-54},
    {0x1.fa7c1819e90d8p+0, 0x1.74853f3a5931ep-55},
}};
// atan(k/8), k = 1..8.
constexpr std::array<DD, 8> kAtanEighths = {{
    {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59},
    {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},
    {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},
    {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
    {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},
    {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},
    {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},
    {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},
}};
constexpr DD kThird = {0x1.5555555555555p-2, 0x1.5555555555555p-56};
constexpr DD kFifth = {0x1.999999999999ap-3, -0x1.999999999999ap-57};
constexpr DD kSixth = {0x1.5555555555555p-3, 0x1.5555555555555p-57};         // 1/3!
constexpr DD kTwentyFourth = {0x1.5555555555555p-5, 0x1.5555555555555p-59};  // 1/4!
constexpr DD kOneOver120 = {0x1.1111111111111p-7, 0x1.1111111111111p-63};    // 1/5!

// exp's tail: 1/4! + r/5! + ... + r^12/16!.
constexpr std::array<double, 13> kExpTail = {
    0x1.5555555555555p-5,  0x1.1111111111111p-7,  0x1.6c16c16c16c17p-10, 0x1.a01a01a01a01ap-13,
    0x1.a01a01a01a01ap-16, 0x1.71de3a556c734p-19, 0x1.27e4fb7789f5cp-22, 0x1.ae64567f544e4p-26,
    0x1.1eed8eff8d898p-29, 0x1.6124613a86d09p-33, 0x1.93974a8c07c9dp-37, 0x1.ae7f3e733b81fp-41,
    0x1.ae7f3e733b81fp-45};
// The small-argument exp's tail: 1/2! + r/3! + ... + r^5/7!.
constexpr std::array<double, 6> kExpSmallTail = {0x1p-1,
                                                 0x1.5555555555555p-3,
                                                 0x1.5555555555555p-5,
                                                 0x1.1111111111111p-7,
                                                 0x1.6c16c16c16c17p-10,
                                                 0x1.a01a01a01a01ap-13};
// log's tail: 1/7 + w/9 + ... + w^9/25.
constexpr std::array<double, 10> kLogTail = {0x1.2492492492492p-3, 0x1.c71c71c71c71cp-4, 0x1.745d1745d1746p-4,
                                             0x1.3b13b13b13b14p-4, 0x1.1111111111111p-4, 0x1.e1e1e1e1e1e1ep-5,
                                             0x1.af286bca1af28p-5, 0x1.8618618618618p-5, 0x1.642c8590b2164p-5,
                                             0x1.47ae147ae147bp-5};
// sin's tail: -1/7! + w/9! - ... + w^6/19!.
constexpr std::array<double, 7> kSinTail = {
    -0x1.a01a01a01a01ap-13, 0x1.71de3a556c734p-19, -0x1.ae64567f544e4p-26, 0x1.6124613a86d09p-33,
    -0x1.ae7f3e733b81fp-41, 0x1.952c77030ad4ap-49, -0x1.2f49b46814157p-57};
// cos's tail: -1/6! + w/8! - ... + w^7/20!.
constexpr std::array<double, 8> kCosTail = {
    -0x1.6c16c16c16c17p-10, 0x1.a01a01a01a01ap-16, -0x1.27e4fb7789f5cp-22, 0x1.1eed8eff8d898p-29,
    -0x1.93974a8c07c9dp-37, 0x1.ae7f3e733b81fp-45, -0x1.6827863b97d97p-53, 0x1.e542ba4020225p-62};
// atan's tail: -1/3 + w/5 - w^2/7 + ... + w^7/17.
constexpr std::array<double, 8> kAtanTail = {
    -0x1.5555555555555p-2, 0x1.999999999999ap-3, -0x1.2492492492492p-3, 0x1.c71c71c71c71cp-4,
    -0x1.745d1745d1746p-4, 0x1.3b13b13b13b14p-4, -0x1.1111111111111p-4, 0x1.e1e1e1e1e1e1ep-5};

// --- exp ---------------------------------------------------------------------------------------

// e^z = 2^m s for z = zh + zl, |zh| < 746, with s = 2^(j/64) e^r as a double-double in [0.99, 2):
// k = 64 m + j is the whole number nearest z 64/ln 2 and r = z - k ln2/64, |r| <= 0.0055.
// - r: k kLn2Over64Hi is exact (|k| < 2^17, the constant has 36 bits) and so is its difference
//   from zh (TwoSum); k kLn2Over64Mid rounds by 2^-82 and ln2/64's third part adds 2^-82: r is
//   within 2^-81, renormalised so that r.lo is within ulp(r.hi)/2.
// - e^r - 1 = r.hi + r.lo + q with q = r.hi^2 (1/2 + r.hi/6 + ... + r.hi^5/7!) in double: the first
//   term left out, r^8/8!, is below 2^-75, the rounding of q (below 1.6e-5) below 2^-67, and the
//   cross term r.hi r.lo that the sum leaves out below 2^-53 r.hi^2 < 2^-68.
// - s = 2^(j/64) (1 + r + q): the product with r.hi exact (TwoProd), the small terms in double.
// So s is within 2^-66 relative, and e^z rounded from it within 0.5 + 2^-13 ulp.
struct ExpScaled {
  int m;
  DD s;
};
ExpScaled expScaled(double zh, double zl) {
  const double k = nearestWhole(zh * kSixtyFourOverLn2);
  const DD a = twoSum(zh, -(k * kLn2Over64Hi));
  const DD b = twoSum(a.hi, -(k * kLn2Over64Mid));
  const DD r = twoSum(b.hi, b.lo + (a.lo + zl));
  const double q = r.lo + r.hi * r.hi * horner(r.hi, kExpSmallTail);
  const int whole = int(k), j = whole & 63;
  const DD t = kExp2Sixtyfourths[std::size_t(j)];
  const DD p = twoProd(t.hi, r.hi);
  const DD sum = twoSum(t.hi, p.hi);
  return {(whole - j) / 64, fastTwoSum(sum.hi, sum.lo + (p.lo + (t.lo + (t.lo * r.hi + t.hi * q))))};
}

// s 2^m rounded once, for s in [0.99, 2): scaled after rounding where the result is normal (exact)
// or overflows (to infinity, as IEEE's rounding would), rounded to the subnormal grid directly
// from the double-double where it is below DBL_MIN.
double scaledExp(DD s, int m) {
  if (m > 1024) return kInfinity;
  if (m >= -1021) {
    const double v = s.hi + s.lo;
    return m == 1024 ? (v * 2.0) * twoTo(1023) : v * twoTo(m);
  }
  if (m < -1075) return 0.0;  // below 2^-1075, half the least subnormal
  // In units of the least subnormal: a whole number below 2^53 plus a fraction.
  const double power = twoTo(m + 1074);
  const double uh = s.hi * power, ul = s.lo * power;
  double whole = double(std::int64_t(uh));
  const double fraction = (uh - whole) + ul;  // uh - whole is exact
  if (fraction > 0.5 || (fraction == 0.5 && (std::int64_t(whole) & 1) != 0)) whole += 1.0;
  return whole * fromBits(1);  // whole < 2^53 times 2^-1074: exact
}

// e^z = 2^k (1 + e), with e = e^r - 1 as a double-double and r = z - k ln 2, |r| <= 0.3466 + 2^-40:
// the form tanh needs, whose e^x - 1 must keep its relative accuracy where it is small.
// For z = zh + zl with |zh| < 1400. r is z - k ln 2 within 2^11 * 1.9e-31 < 2^-90 (ln 2's third
// part), every other step exact or a double-double operation. The series: r + r^2/2 + r^3/6 in
// double-double, the terms from r^4 on in double; the first term left out, r^17/17!, is below
// 2^-74 |r|, and the double tail (below 0.0008 |r|) rounds by a few u of itself, under 2^-61 |r|.
// So e is within 2^-60 |e| of e^r - 1.
struct ExpParts {
  int k;
  DD e;
};
ExpParts expParts(double zh, double zl) {
  const double k = nearestWhole(zh * kInvLn2);
  const DD kMid = twoProd(k, kLn2Mid);
  DD r = twoSum(zh, -(k * kLn2Hi));
  r = add(add(r, -kMid.hi), zl - kMid.lo);
  DD s = add(kSixth, mul(r, horner(r.hi, kExpTail)));
  s = add(mul(r, s), 0.5);
  s = add(mul(r, s), 1.0);
  return {int(k), mul(r, s)};
}

// --- log ---------------------------------------------------------------------------------------

// ln x for finite x > 0, as a double-double within 2^-69 of it relative.
// x = 2^k m with m in [sqrt(1/2), sqrt(2)], and ln m = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...)
// with s = (m - 1)/(m + 1), |s| <= 0.1716, w = s^2 <= 0.02944. m - 1 and m + 1 are exact (the
// latter as a double-double), s is a double-double quotient. s + s^3/3 + s^5/5 in double-double,
// the rest in double: the tail from s^7 (below 2.6e-5 |s|) rounds by a few u of itself, 2^-70 |s|;
// the first term left out, s^27/27, is below 2^-71 |s|. k ln 2 is within 2^11 * 1.9e-31 < 2^-90.
// Where k and ln m have opposite signs, |ln x| >= ln 2 - ln sqrt(2) > |ln m|, so the sum at most
// doubles the relative error.
struct LogParts {
  double k;
  DD lnm;
};
LogParts logParts(double x) {
  std::uint64_t b = bitsOf(x);
  int k = 0;
  if (b < (std::uint64_t(1) << kMantissaWidth)) {  // subnormal
    b = bitsOf(x * 0x1p54);
    k = -54;
  }
  k += int(b >> kMantissaWidth) - kExponentBias;
  b = (b & kMantissaBits) | kExponentOne;
  if (b > bitsOf(kSqrt2)) {
    b -= std::uint64_t(1) << kMantissaWidth;
    ++k;
  }
  const double m = fromBits(b);
  const DD s = div(DD{m - 1.0, 0.0}, twoSum(m, 1.0));
  const DD w = mul(s, s);
  DD t = add(kFifth, mul(w, horner(w.hi, kLogTail)));
  t = add(kThird, mul(w, t));
  t = add(mul(w, t), 1.0);
  return {double(k), scaled(mul(s, t), 2.0)};
}
DD lnOf(const LogParts& p) {
  const DD kMid = twoProd(p.k, kLn2Mid);
  return add(add(twoSum(p.k * kLn2Hi, kMid.hi), kMid.lo), p.lnm);
}

// The common special cases of the logarithms: NaN for x < 0 and NaN, -inf for zeros, +inf for
// +inf. False where x is finite and positive.
inline bool logSpecial(double x, double& result) {
  if (x > 0 && !isInf(x)) return false;
  if (x == 0)
    result = -kInfinity;
  else if (x > 0)
    result = x;  // +inf
  else
    result = kNaN;  // x < 0, -inf, NaN
  return true;
}

// --- sin, cos, tan -------------------------------------------------------------------------------

// x = n pi/2 + r, with n taken mod 4 and r a double-double, |r| <= pi/4 + 2^-30.
struct Reduced {
  int n;
  DD r;
};

// Payne and Hanek's reduction, for any finite |x| >= 0.78: x 2/pi mod 4 from the bits of 2/pi
// that matter. With x = m 2^e (m a 53-bit whole number), the bits of 2/pi of weight 2^-j with
// j <= e - 2 add multiples of 4 and are skipped; the next 192 bits, as the whole number T, give
// the product m T exactly (256 bits) in 32-bit limbs. Its two bits above the binary point give n,
// those below it the fraction; the bits of 2/pi left out add less than min(x 2^-192, m 2^-190)
// <= 2^-137 to the fraction, against a fraction of at least 2^-63 (no double lies closer than
// 2^-61 to a multiple of pi/2), so r is within 2^-74 relative.
Reduced reduceLarge(double x) {
  constexpr int kWindowBits = 192, kWindowLimbs = kWindowBits / 32;
  const std::uint64_t b = bitsOf(x) & ~kSignBit;
  const int e = int(b >> kMantissaWidth) - (kExponentBias + kMantissaWidth);
  const std::uint64_t m = (b & kMantissaBits) | (std::uint64_t(1) << kMantissaWidth);
  const int first = std::max(1, e - 1);  // the first bit of 2/pi that counts, by its weight 2^-first
  const int word = (first - 1) / 32, shift = (first - 1) % 32;
  // The window, least significant limb first.
  std::array<std::uint32_t, kWindowLimbs> t{};
  for (int i = 0; i < kWindowLimbs; ++i) {
    const std::uint32_t high = kTwoOverPiBits[std::size_t(word + i)];
    const std::uint32_t low = kTwoOverPiBits[std::size_t(word + i + 1)];
    t[std::size_t(kWindowLimbs - 1 - i)] = shift == 0 ? high : (high << shift) | (low >> (32 - shift));
  }
  // p = m T, little-endian limbs.
  std::array<std::uint32_t, kWindowLimbs + 2> p{};
  const std::uint32_t mLimbs[2] = {std::uint32_t(m), std::uint32_t(m >> 32)};
  for (int i = 0; i < 2; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; j < kWindowLimbs; ++j) {
      const std::uint64_t cur = std::uint64_t(mLimbs[i]) * t[std::size_t(j)] + p[std::size_t(i + j)] + carry;
      p[std::size_t(i + j)] = std::uint32_t(cur);
      carry = cur >> 32;
    }
    p[std::size_t(i + kWindowLimbs)] = std::uint32_t(carry);
  }
  // x 2/pi = p 2^-point (mod 4); point lies between 190 and 245.
  const int point = first + kWindowBits - 1 - e;
  auto bit = [&](int i) { return int(p[std::size_t(i / 32)] >> (i % 32)) & 1; };
  int n = bit(point) | (bit(point + 1) << 1);
  const bool up = bit(point - 1) != 0;  // fraction >= 1/2: count the next quadrant, r < 0
  if (up) {
    ++n;
    std::uint64_t carry = 1;  // p := -p, of which the fraction's bits are 2^point - fraction
    for (auto& limb : p) {
      const std::uint64_t cur = std::uint64_t(~limb) + carry;
      limb = std::uint32_t(cur);
      carry = cur >> 32;
    }
  }
  // The fraction's bits as a double-double, from the top limb down; each limb is exact in double.
  const int top = (point - 1) / 32;
  DD f = {0.0, 0.0};
  for (int i = top; i >= 0; --i) {
    std::uint32_t limb = p[std::size_t(i)];
    if (i == top && point % 32 != 0) limb &= (std::uint32_t(1) << (point % 32)) - 1;
    f = add(f, double(limb) * twoTo(32 * i - point));
  }
  DD r = mul(f, kHalfPi);
  if (up) r = neg(r);
  if (x < 0) {
    r = neg(r);
    n = -n;
  }
  return {n & 3, r};
}

// x = n pi/2 + r for finite |x| >= 0.78. Below 2^20 by Cody and Waite's pieces of pi/2:
// n < 2^20, so n kP1 and n kP2 are exact, x - n kP1 is exact (Sterbenz), the rest is summed
// exactly apart from a rounding below 2^-105 and pi/2's fourth part, n 1.0e-37 < 2^-102. Where r
// is at least 2^-20 that is within 2^-82 relative; closer to a multiple of pi/2, and above 2^20,
// Payne and Hanek's reduction takes over.
Reduced reduce(double x) {
  if (magnitude(x) < 0x1p20) {
    const double n = nearestWhole(x * kTwoOverPi);
    const double t = x - n * kP1;
    const DD h = twoSum(t, -(n * kP2));
    const DD p3 = twoProd(n, kP3);
    const DD s = twoSum(h.hi, -p3.hi);
    if (magnitude(s.hi) >= 0x1p-20) return {int(n) & 3, fastTwoSum(s.hi, (s.lo + h.lo) - p3.lo)};
  }
  return reduceLarge(x);
}

// sin r for |r| <= 0.786: r (1 - w/6 + w^2/120 + w^3 S(w)), w = r^2, to the r^19 term; the first
// term left out, r^21/21!, is below 2^-72 |r|; the double tail (below 5e-5 |r|) rounds within
// 2^-66 |r|.
DD sinKernel(DD r) {
  const DD w = mul(r, r);
  DD s = add(kOneOver120, mul(w, horner(w.hi, kSinTail)));
  s = add(neg(kSixth), mul(w, s));
  s = add(mul(w, s), 1.0);
  return mul(r, s);
}
// cos r for |r| <= 0.786: 1 - w/2 + w^2/24 + w^3 C(w) to the r^20 term; the first term left out,
// r^22/22!, is below 2^-77; the double tail (below 3.4e-4) rounds within 2^-63, against cos r >= 0.7.
DD cosKernel(DD r) {
  const DD w = mul(r, r);
  DD c = add(kTwentyFourth, mul(w, horner(w.hi, kCosTail)));
  c = add(mul(w, c), -0.5);
  return add(mul(w, c), 1.0);
}

constexpr double kQuarterPiBelow = 0.785398;  // below pi/4: no reduction

// --- atan ----------------------------------------------------------------------------------------

// atan u for 0 <= u <= 1 (a double-double): atan u = atan c + atan t with c = k/8 the nearest
// eighth and t = (u - c)/(1 + u c), |t| <= 1/16, a double-double quotient. u.hi - c is exact
// (Sterbenz: u.hi lies within 1/16 of c >= 1/8). atan t = t + t^3 (-1/3 + w/5 - ... + w^7/17),
// w = t^2 <= 2^-8, the correction (below 2^-9.5 |t|) in double: the first term left out, t^19/19,
// is below 2^-76 |t|; the correction's roundings (about 4 u of it) and the t.lo it leaves out
// (t.lo w) stay below 2^-60 |t|. atan c + atan t is at least |t|, so the sum is within 2^-59.5
// relative: 0.5 + 2^-6.5 ulp.
DD atanUnit(DD u) {
  const int k = int(u.hi * 8.0 + 0.5);
  DD t = u;
  if (k > 0) {
    const double c = k * 0.125;
    t = div(twoSum(u.hi - c, u.lo), add(mul(u, c), 1.0));
  }
  const double w = t.hi * t.hi;
  const DD a = fastTwoSum(t.hi, t.lo + t.hi * w * horner(w, kAtanTail));
  return k > 0 ? add(kAtanEighths[std::size_t(k - 1)], a) : a;
}

}  // namespace

// --- The public functions ------------------------------------------------------------------------

double sin(double x) {
  if (isNaN(x) || isInf(x)) return x - x;
  // Below 2^-26, sin x = x (1 - x^2/6 ...) lies within x^2/6 < 2^-54.5 relative of x: rounds to x.
  if (magnitude(x) < 0x1p-26) return x;
  if (magnitude(x) < kQuarterPiBelow) return rounded(sinKernel({x, 0.0}));
  const Reduced red = reduce(x);
  switch (red.n) {
    case 0:
      return rounded(sinKernel(red.r));
    case 1:
      return rounded(cosKernel(red.r));
    case 2:
      return -rounded(sinKernel(red.r));
    default:
      return -rounded(cosKernel(red.r));
  }
}

double cos(double x) {
  if (isNaN(x) || isInf(x)) return x - x;
  // Below 2^-27, 1 - x^2/2 lies within 2^-55 of 1: rounds to 1.
  if (magnitude(x) < 0x1p-27) return 1.0;
  if (magnitude(x) < kQuarterPiBelow) return rounded(cosKernel({x, 0.0}));
  const Reduced red = reduce(x);
  switch (red.n) {
    case 0:
      return rounded(cosKernel(red.r));
    case 1:
      return -rounded(sinKernel(red.r));
    case 2:
      return -rounded(cosKernel(red.r));
    default:
      return rounded(sinKernel(red.r));
  }
}

double tan(double x) {
  if (isNaN(x) || isInf(x)) return x - x;
  // Below 2^-27, tan x = x (1 + x^2/3 ...) rounds to x.
  if (magnitude(x) < 0x1p-27) return x;
  if (magnitude(x) < kQuarterPiBelow) {
    const DD r = {x, 0.0};
    return rounded(div(sinKernel(r), cosKernel(r)));
  }
  const Reduced red = reduce(x);
  const DD s = sinKernel(red.r), c = cosKernel(red.r);
  return (red.n & 1) == 0 ? rounded(div(s, c)) : -rounded(div(c, s));
}

double atan(double x) {
  if (isNaN(x)) return x + x;
  const double ax = magnitude(x);
  // Below 2^-27, atan x = x (1 - x^2/3 ...) rounds to x. From 2^60 on, atan x lies within 2^-60
  // below pi/2, which is 0.28 ulp above kHalfPi.hi: it rounds to kHalfPi.hi.
  if (ax < 0x1p-27) return x;
  if (ax >= 0x1p60) return copySign(kHalfPi.hi, x);
  const DD v = ax <= 1.0 ? atanUnit({ax, 0.0}) : add(kHalfPi, neg(atanUnit(div({1.0, 0.0}, {ax, 0.0}))));
  return copySign(rounded(v), x);
}

double atan2(double y, double x) {
  if (isNaN(x) || isNaN(y)) return x + y;
  const bool yNegative = (bitsOf(y) & kSignBit) != 0, xNegative = (bitsOf(x) & kSignBit) != 0;
  const double ax = magnitude(x), ay = magnitude(y);
  DD angle;  // of (|x|, |y|), then moved to x's side and given y's sign
  if (ay == 0.0) {
    angle = {0.0, 0.0};
  } else if (ax == 0.0) {
    angle = kHalfPi;
  } else if (isInf(ax) || isInf(ay)) {
    angle = isInf(ax) ? (isInf(ay) ? DD{kHalfPi.hi / 2, kHalfPi.lo / 2} : DD{0.0, 0.0}) : kHalfPi;
  } else {
    const bool steep = ay > ax;
    const double big = steep ? ay : ax, small = steep ? ax : ay;
    const int gap = exponentOf(big) - exponentOf(small);
    if (gap > 60) {
      // small/big < 2^-60, and atan of it lies within 2^-120 relative of it: one division.
      angle = {small / big, 0.0};
    } else {
      // Both scaled by a power of 2 (exact: big into [1, 2), small above 2^-62, both normal),
      // then the quotient as a double-double.
      const int e = -exponentOf(big);
      angle = atanUnit(div({scale(small, e), 0.0}, {scale(big, e), 0.0}));
    }
    if (steep) angle = add(kHalfPi, neg(angle));
  }
  if (xNegative) angle = add(kPi, neg(angle));
  const double v = rounded(angle);
  return yNegative ? -v : v;
}

double exp(double x) {
  if (isNaN(x)) return x + x;
  if (x > 709.79) return kInfinity;  // e^709.79 > DBL_MAX
  if (x < -745.2) return 0.0;        // e^-745.2 < 2^-1075, half the least subnormal
  const ExpScaled e = expScaled(x, 0.0);
  return scaledExp(e.s, e.m);
}

double log(double x) {
  if (double special; logSpecial(x, special)) return special;
  return rounded(lnOf(logParts(x)));
}

double log2(double x) {
  if (double special; logSpecial(x, special)) return special;
  const LogParts p = logParts(x);
  return rounded(add(mul(p.lnm, kInvLn2DD), p.k));  // k + ln m / ln 2; exact at powers of 2
}

double log10(double x) {
  if (double special; logSpecial(x, special)) return special;
  const LogParts p = logParts(x);
  const DD kMid = twoProd(p.k, kLog10Of2Mid);
  const DD k10 = add(twoSum(p.k * kLog10Of2Hi, kMid.hi), kMid.lo);  // k log10(2), within 2^-90
  return rounded(add(k10, mul(p.lnm, kInvLn10)));
}

double pow(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  if (isNaN(x) || isNaN(y)) return x + y;
  const double ax = magnitude(x), ay = magnitude(y);
  if (isInf(y)) {
    if (ax == 1.0) return 1.0;
    return (ax > 1.0) == (y > 0.0) ? kInfinity : 0.0;
  }
  // Whether y is a whole number, and an odd one (from 2^53 on every double is even).
  bool whole = true, odd = false;
  if (ay < 0x1p53) {
    const double w = double(std::int64_t(ay));
    whole = w == ay;
    odd = whole && (std::int64_t(w) & 1) != 0;
  }
  if (x == 0.0 || isInf(x)) {
    // +-0 and +-inf: 0^y is 0 for y > 0 and inf for y < 0, inf^y the other way round; the sign
    // is x's for odd y.
    const bool huge = (x == 0.0) == (y < 0.0);
    const double magnitude = huge ? kInfinity : 0.0;
    return odd ? copySign(magnitude, x) : magnitude;
  }
  if (x < 0.0 && !whole) return kNaN;
  const double sign = x < 0.0 && odd ? -1.0 : 1.0;
  if (ax == 1.0) return sign;  // x = -1, y whole
  // From |y| = 2^64 on, |y ln|x|| >= 2^64 * 2^-53: overflow or underflow.
  if (ay >= 0x1p64) return sign * ((ax > 1.0) == (y > 0.0) ? kInfinity : 0.0);
  // |x|^y = e^(y ln|x|), y ln|x| as a double-double within 2^-68 relative: an error below
  // 746 * 2^-68 < 2^-58 in the exponent, 2^-58 relative in the result (0.03 ulp).
  const DD z = mul(lnOf(logParts(ax)), y);
  if (z.hi > 709.79) return sign * kInfinity;
  if (z.hi < -745.2) return sign * 0.0;
  const ExpScaled e = expScaled(z.hi, z.lo);
  return sign * scaledExp(e.s, e.m);
}

double tanh(double x) {
  if (isNaN(x)) return x + x;
  const double ax = magnitude(x);
  // Below 2^-27, tanh x = x (1 - x^2/3 ...) rounds to x. From 20 on, 1 - tanh x < 2e^-40 < 2^-54:
  // rounds to 1.
  if (ax < 0x1p-27) return x;
  if (ax >= 20.0) return copySign(1.0, x);
  // tanh |x| = m / (m + 2) with m = e^(2|x|) - 1 = 2^k (1 + e) - 1, within 2^-59 relative (for
  // k > 0, m > 0.41 and 2^k e within 2^-60 of itself), and the quotient's relative error is at
  // most m's.
  const ExpParts p = expParts(2.0 * ax, 0.0);
  DD m = p.e;
  if (p.k != 0) {
    const double power = twoTo(p.k);
    m = add(add(scaled(p.e, power), power), -1.0);
  }
  return copySign(rounded(div(m, add(m, 2.0))), x);
}

double hypot(double x, double y) {
  if (isInf(x) || isInf(y)) return kInfinity;
  if (isNaN(x) || isNaN(y)) return x + y;
  double big = magnitude(x), small = magnitude(y);
  if (big < small) std::swap(big, small);
  // Beyond an exponent gap of 60, small/big < 2^-60 and the result lies within 2^-121 relative
  // above big: it rounds to big.
  if (small == 0.0 || exponentOf(big) - exponentOf(small) > 60) return big;
  // Scaled by a power of 2 (big into [1, 2)), x^2 + y^2 as a double-double s, h = sqrt(s.hi)
  // (correctly rounded), then one Newton step from the exact remainder s - h^2 (h^2 as TwoProd;
  // s.hi - h^2.hi is exact by Sterbenz): within 2^-100 relative before the last rounding.
  const int e = exponentOf(big);
  const double a = scale(big, -e), b = scale(small, -e);
  const DD s = add(twoProd(a, a), twoProd(b, b));
  const double h = std::sqrt(s.hi);
  const DD hh = twoProd(h, h);
  const double remainder = ((s.hi - hh.hi) - hh.lo) + s.lo;
  return scale(h + remainder / (2.0 * h), e);
}

float sin(float x) { return float(pmath::sin(double(x))); }
float cos(float x) { return float(pmath::cos(double(x))); }
float tan(float x) { return float(pmath::tan(double(x))); }
float atan(float x) { return float(pmath::atan(double(x))); }
float atan2(float y, float x) { return float(pmath::atan2(double(y), double(x))); }
float exp(float x) { return float(pmath::exp(double(x))); }
float log(float x) { return float(pmath::log(double(x))); }
float log2(float x) { return float(pmath::log2(double(x))); }
float log10(float x) { return float(pmath::log10(double(x))); }
float pow(float x, float y) { return float(pmath::pow(double(x), double(y))); }
float tanh(float x) { return float(pmath::tanh(double(x))); }
float hypot(float x, float y) { return float(pmath::hypot(double(x), double(y))); }

double round(double x) {
  const double ax = magnitude(x);
  if (!(ax < 0x1p52)) return x;  // whole already, infinite or NaN
  double whole = double(std::int64_t(ax));
  if (ax - whole >= 0.5) whole += 1.0;  // ax - whole is exact
  return copySign(whole, x);
}

float round(float x) { return float(pmath::round(double(x))); }

std::int64_t lround(double x) {
  // -2^63 itself is in range (and gives INT64_MIN as it should); every double >= 2^63 is not.
  if (!(x >= -0x1p63 && x < 0x1p63)) return std::numeric_limits<std::int64_t>::min();
  const double ax = magnitude(x);
  if (ax >= 0x1p52) return std::int64_t(x);
  std::int64_t whole = std::int64_t(ax);
  if (ax - double(whole) >= 0.5) ++whole;
  return x < 0 ? -whole : whole;
}

}  // namespace marovel::core::pmath
