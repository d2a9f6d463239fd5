// extended_exact.cpp: the slow, sure evaluation of SoftExtended's sin, cos, tan, asin and atan2,
// for the rare argument whose 128-bit evaluation lies too near a rounding boundary to decide.
//
// The functions are worked out again in a float of N 64-bit words (Big<N>, every operation
// truncating), for N = 4, 8 and 16 in turn, each with a bound on its relative error of 2^-(64 N -
// 24): far more than the few hundred truncations of an evaluation lose (each costs at most one
// unit of the last word's last bit, so together they stay below 2^-(64 N - 12)). An evaluation
// whose interval [v - bound, v + bound] rounds to one 64-bit value gives that value. The exact
// result is never on a rounding boundary itself (sin, cos, tan, asin and atan2 of non-zero
// machine numbers are transcendental), so a wide enough evaluation always decides; 1,024 bits is
// several hundred bits more than the closest approach the format's arguments can make to a
// boundary, and the last level rounds its nearest value should it ever be reached.
//
// Nothing here is fast: it runs about once in 2^40 calls.
#include <array>
#include <cstdint>

#include "core/extended.hpp"
#include "core/extended_constants.hpp"
#include "core/extended_exact.hpp"
#include "core/extended_parts.hpp"

namespace marovel::core::extended_exact {

using namespace extended_parts;
using namespace extended_constants;

namespace {

// value = m * 2^exponent, m an N-word integer (least significant word first) with its top bit set,
// or zero (every word zero).
template <int N>
struct Big {
  bool negative = false;
  int exponent = 0;
  std::array<std::uint64_t, N> m{};

  bool isZero() const { return m[N - 1] == 0; }
};

// Words of any length, least significant first.
template <int K>
using Words = std::array<std::uint64_t, K>;

template <int K>
int topBit(const Words<K>& w) {  // the index of the highest set bit, -1 for zero
  for (int i = K - 1; i >= 0; --i)
    if (w[i] != 0) return 64 * i + 63 - __builtin_clzll(w[i]);
  return -1;
}

template <int K>
Words<K> shiftedLeft(const Words<K>& w, int bits) {
  Words<K> r{};
  const int words = bits / 64, rest = bits % 64;
  for (int i = K - 1; i >= words; --i) {
    std::uint64_t v = w[i - words] << rest;
    if (rest != 0 && i - words - 1 >= 0) v |= w[i - words - 1] >> (64 - rest);
    r[i] = v;
  }
  return r;
}

template <int K>
Words<K> shiftedRight(const Words<K>& w, int bits) {
  Words<K> r{};
  if (bits >= 64 * K) return r;
  const int words = bits / 64, rest = bits % 64;
  for (int i = 0; i + words < K; ++i) {
    std::uint64_t v = w[i + words] >> rest;
    if (rest != 0 && i + words + 1 < K) v |= w[i + words + 1] << (64 - rest);
    r[i] = v;
  }
  return r;
}

// a += b, the carry out returned.
template <int K>
std::uint64_t addInto(Words<K>& a, const Words<K>& b) {
  unsigned __int128 carry = 0;
  for (int i = 0; i < K; ++i) {
    carry += static_cast<unsigned __int128>(a[i]) + b[i];
    a[i] = static_cast<std::uint64_t>(carry);
    carry >>= 64;
  }
  return static_cast<std::uint64_t>(carry);
}

// a -= b for a >= b.
template <int K>
void subtractFrom(Words<K>& a, const Words<K>& b) {
  std::uint64_t borrow = 0;
  for (int i = 0; i < K; ++i) {
    const std::uint64_t x = a[i], y = b[i];
    const std::uint64_t d = x - y - borrow;
    borrow = (x < y || (x == y && borrow != 0)) ? 1 : 0;
    a[i] = d;
  }
}

template <int K>
int compareWords(const Words<K>& a, const Words<K>& b) {
  for (int i = K - 1; i >= 0; --i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// A Big from K words holding value * 2^exponent, truncated to N words.
template <int N, int K>
Big<N> fromWords(bool negative, int exponent, const Words<K>& w) {
  Big<N> b;
  const int top = topBit<K>(w);
  if (top < 0) return b;
  b.negative = negative;
  // put the top bit at bit 64 K - 1, then keep the top N words
  const Words<K> shifted = shiftedLeft<K>(w, 64 * K - 1 - top);
  for (int i = 0; i < N; ++i) b.m[i] = (K - N + i) >= 0 ? shifted[K - N + i] : 0;
  b.exponent = exponent - (64 * K - 1 - top) + 64 * (K - N);
  return b;
}

template <int N>
Big<N> fromInteger(std::uint64_t v, bool negative = false) {
  Words<1> w{v};
  return fromWords<N, 1>(negative, 0, w);
}

template <int N>
Big<N> fromExtended(SoftExtended x) {
  const Parts p = partsOf(x);
  Words<1> w{p.significand};
  return fromWords<N, 1>(p.negative, p.exponent, w);
}

template <int N>
Big<N> negated(Big<N> b) {
  b.negative = !b.negative;
  return b;
}

template <int N>
Big<N> absolute(Big<N> b) {
  b.negative = false;
  return b;
}

template <int N>
Big<N> scaled(Big<N> b, int powerOfTwo) {
  if (!b.isZero()) b.exponent += powerOfTwo;
  return b;
}

// |a| < |b|
template <int N>
bool lessInMagnitude(const Big<N>& a, const Big<N>& b) {
  if (a.isZero()) return !b.isZero();
  if (b.isZero()) return false;
  if (a.exponent != b.exponent) return a.exponent < b.exponent;
  return compareWords<N>(a.m, b.m) < 0;
}

template <int N>
Big<N> operator*(const Big<N>& a, const Big<N>& b) {
  if (a.isZero() || b.isZero()) return {};
  Words<2 * N> product{};
  for (int i = 0; i < N; ++i) {
    unsigned __int128 carry = 0;
    for (int j = 0; j < N; ++j) {
      carry += static_cast<unsigned __int128>(a.m[i]) * b.m[j] + product[i + j];
      product[i + j] = static_cast<std::uint64_t>(carry);
      carry >>= 64;
    }
    product[i + N] = static_cast<std::uint64_t>(carry);
  }
  return fromWords<N, 2 * N>(a.negative != b.negative, a.exponent + b.exponent, product);
}

// a + b: both lined up in N + 1 words below the larger one's top (one guard word).
template <int N>
Big<N> operator+(const Big<N>& a, const Big<N>& b) {
  if (a.isZero()) return b;
  if (b.isZero()) return a;
  const bool aLarger = !lessInMagnitude(a, b);
  const Big<N>& big = aLarger ? a : b;
  const Big<N>& small = aLarger ? b : a;
  constexpr int K = N + 2;  // a guard word below, a carry word above
  Words<K> x{}, y{};
  for (int i = 0; i < N; ++i) x[i + 1] = big.m[i];
  for (int i = 0; i < N; ++i) y[i + 1] = small.m[i];
  y = shiftedRight<K>(y, big.exponent - small.exponent);
  if (big.negative == small.negative)
    addInto<K>(x, y);
  else
    subtractFrom<K>(x, y);
  return fromWords<N, K>(big.negative, big.exponent - 64, x);
}

template <int N>
Big<N> operator-(const Big<N>& a, const Big<N>& b) {
  return a + negated(b);
}

// b / d for a small whole d > 0.
template <int N>
Big<N> dividedBy(const Big<N>& b, std::uint64_t d) {
  if (b.isZero()) return b;
  Words<N + 1> q{};
  unsigned __int128 rest = 0;
  // the dividend with a zero word below it, for 64 more bits of quotient
  for (int i = N; i >= 0; --i) {
    const std::uint64_t word = i >= 1 ? b.m[i - 1] : 0;
    rest = (rest << 64) | word;
    q[i] = static_cast<std::uint64_t>(rest / d);
    rest %= d;
  }
  return fromWords<N, N + 1>(b.negative, b.exponent - 64, q);
}

// The top 64 bits of |b| as a double in [1, 2) and the power of two that goes with it.
template <int N>
double leadingDouble(const Big<N>& b, int& powerOfTwo) {
  powerOfTwo = b.exponent + 64 * N - 1;
  return static_cast<double>(b.m[N - 1] >> 11) * 0x1p-52;
}

constexpr int newtonSteps(int words) {  // from a 50-bit estimate to 64 words and a little more
  int steps = 0;
  for (int bits = 50; bits < 64 * words + 8; bits *= 2) ++steps;
  return steps;
}

// 1/b by Newton's steps y += y (1 - b y), each doubling the good bits.
template <int N>
Big<N> reciprocal(const Big<N>& b) {
  int power;
  const double lead = leadingDouble(b, power);
  Big<N> y = scaled(fromExtended<N>(SoftExtended(1 / lead)), -power);
  y.negative = b.negative;
  const Big<N> one = fromInteger<N>(1);
  for (int i = 0; i < newtonSteps(N) + 1; ++i) y = y + y * (one - b * y);
  return y;
}

template <int N>
Big<N> operator/(const Big<N>& a, const Big<N>& b) {
  return a * reciprocal(b);
}

// sqrt(w) for w > 0: Newton's steps for 1/sqrt(w), y += y (1 - w y^2) / 2, then w y.
template <int N>
Big<N> squareRoot(const Big<N>& w) {
  if (w.isZero()) return w;
  int power;
  const double lead = leadingDouble(w, power);
  // w = lead * 2^power; 1/sqrt(w) = 1/sqrt(lead * 2^(power & 1)) * 2^-(power >> 1)
  const int odd = power & 1;
  const double estimate = 1 / __builtin_sqrt(odd != 0 ? 2 * lead : lead);
  Big<N> y = scaled(fromExtended<N>(SoftExtended(estimate)), -((power - odd) / 2));
  const Big<N> one = fromInteger<N>(1);
  for (int i = 0; i < newtonSteps(N) + 1; ++i) y = y + scaled(y * (one - w * y * y), -1);
  return w * y;
}

template <int N>
Big<N> halfPi() {
  Words<N> w{};
  for (int i = 0; i < N; ++i) w[N - 1 - i] = kHalfPi[i];
  return fromWords<N, N>(false, 1 - 64 * N, w);
}

// The Taylor series of sin (odd) or cos (even) at r, |r| <= pi/4, summed until a term falls below
// the sum's last bit (and then some).
template <int N>
Big<N> taylor(const Big<N>& r, bool odd) {
  const Big<N> z = r * r;
  Big<N> term = odd ? r : fromInteger<N>(1);
  Big<N> sum = term;
  if (z.isZero()) return sum;
  for (std::uint64_t k = odd ? 2 : 1; k < 2000; k += 2) {
    term = negated(dividedBy(dividedBy(term * z, k), k + 1));
    if (term.isZero() || term.exponent < sum.exponent - 64 * N - 8) break;
    sum = sum + term;
  }
  return sum;
}

// x = q pi/2 + r with |r| <= pi/4, r in Big<N>.
template <int N>
struct Reduced {
  int quadrant;
  Big<N> r;
};

// The bits of a word array (most significant first) `count` words long, read as 64-bit words
// starting `bit` bits below the top of the first; past the end they read as zero.
template <int K>
Words<K> windowOf(const std::uint64_t* words, int count, int bit) {
  Words<K> w{};
  const int index = bit / 64, shift = bit % 64;
  const auto word = [&](int i) { return i >= 0 && i < count ? words[i] : std::uint64_t{0}; };
  for (int i = 0; i < K; ++i) {
    const std::uint64_t high = word(index + i), low = word(index + i + 1);
    w[K - 1 - i] = shift == 0 ? high : (high << shift) | (low >> (64 - shift));
  }
  return w;
}

template <int N>
Reduced<N> reduce(SoftExtended x) {
  const Parts p = partsOf(x);
  const Big<N> quarterPi = scaled(halfPi<N>(), -1);
  const Big<N> bx = fromExtended<N>(x);
  if (!lessInMagnitude(quarterPi, bx)) return {0, bx};
  // x 2/pi = m 2^e sum(bit_k 2^-k): bits k < e - 1 add multiples of 4, so a window from
  // k0 = max(1, e - 1) gives the quadrant and the fraction; its length keeps 64 N + 128 bits
  // below the point.
  const int e = p.exponent;
  const int k0 = e - 1 > 1 ? e - 1 : 1;
  constexpr int W = N + 3;  // window words
  const Words<W> window = windowOf<W>(kTwoOverPi, kTwoOverPiWords, k0 - 1);
  // product = m * window: W + 1 words, value product * 2^(e - (k0 - 1) - 64 W)
  Words<W + 1> product{};
  unsigned __int128 carry = 0;
  for (int i = 0; i < W; ++i) {
    carry += static_cast<unsigned __int128>(window[i]) * p.significand;
    product[i] = static_cast<std::uint64_t>(carry);
    carry >>= 64;
  }
  product[W] = static_cast<std::uint64_t>(carry);
  // bits above the point: 64 (W + 1) - point, with point = 64 W + k0 - 1 - e (always 0 .. 66)
  const int point = 64 * W + k0 - 1 - e;
  const int above = 64 * (W + 1) - point;
  // the integer part's low two bits and the fraction below them
  Words<W + 1> fraction = shiftedLeft<W + 1>(product, above);
  const Words<W + 1> integer = shiftedRight<W + 1>(product, point);
  int quadrant = static_cast<int>(integer[0] & 3);
  bool negative = false;
  if ((fraction[W] >> 63) != 0) {  // fraction >= 1/2: the next quadrant, r = fraction - 1
    quadrant = (quadrant + 1) & 3;
    negative = true;
    Words<W + 1> complement{};
    for (int i = 0; i <= W; ++i) complement[i] = ~fraction[i];
    Words<W + 1> one{};
    one[0] = 1;
    addInto<W + 1>(complement, one);
    fraction = complement;
  }
  const Big<N> f = fromWords<N, W + 1>(negative != p.negative, -64 * (W + 1), fraction);
  if (p.negative) quadrant = (4 - quadrant) & 3;
  return {quadrant, f * halfPi<N>()};
}

// atan(q) for 0 <= q <= 1: six halvings atan(q) = 2 atan(q / (1 + sqrt(1 + q^2))) bring q below
// tan(pi/256), then the series sum (-1)^k q^(2k+1) / (2k + 1).
template <int N>
Big<N> arctangent(Big<N> q) {
  if (q.isZero()) return q;
  const Big<N> one = fromInteger<N>(1);
  constexpr int kHalvings = 6;
  for (int i = 0; i < kHalvings; ++i) q = q / (one + squareRoot(one + q * q));
  const Big<N> z = q * q;
  Big<N> power = q, sum = q;
  for (std::uint64_t k = 1; k < 4000; ++k) {
    power = negated(power * z);
    const Big<N> term = dividedBy(power, 2 * k + 1);
    if (term.isZero() || term.exponent < sum.exponent - 64 * N - 8) break;
    sum = sum + term;
  }
  return scaled(sum, kHalvings);
}

// atan2(y, x) for finite y and x, not both zero, with y's sign.
template <int N>
Big<N> arctangent2(const Big<N>& y, const Big<N>& x) {
  const Big<N> ay = absolute(y), ax = absolute(x);
  Big<N> angle = lessInMagnitude(ax, ay) ? halfPi<N>() - arctangent(ax / ay) : arctangent(ay / ax);
  if (x.negative) angle = scaled(halfPi<N>(), 1) - angle;
  angle.negative = y.negative;
  return angle;
}

template <int N>
Big<N> evaluate(Function f, SoftExtended a, SoftExtended b) {
  switch (f) {
    case Function::kSin:
    case Function::kCos:
    case Function::kTan: {
      const Reduced<N> red = reduce<N>(a);
      const int quadrant = (red.quadrant + (f == Function::kCos ? 1 : 0)) & 3;
      const Big<N> s = taylor(red.r, true), c = taylor(red.r, false);
      if (f == Function::kTan) return (quadrant & 1) == 0 ? s / c : negated(c / s);
      // sin(r + q pi/2): sin r, cos r, -sin r, -cos r
      const Big<N> v = (quadrant & 1) == 0 ? s : c;
      return quadrant >= 2 ? negated(v) : v;
    }
    case Function::kAsin: {
      const Big<N> one = fromInteger<N>(1);
      const Big<N> x = absolute(fromExtended<N>(a));
      Big<N> angle = halfPi<N>();
      if (lessInMagnitude(x, one)) angle = arctangent2(x, squareRoot((one - x) * (one + x)));
      angle.negative = a.signBit();
      return angle;
    }
    case Function::kAtan2:
      return arctangent2(fromExtended<N>(a), fromExtended<N>(b));
  }
  return {};
}

// The 64-bit rounding of a Big: its top 128 bits and whether any bit below them is set.
template <int N>
SoftExtended roundedBig(bool negative, int exponent, const Words<N>& m) {
  const U128 top = (static_cast<U128>(m[N - 1]) << 64) | m[N - 2];
  bool sticky = false;
  for (int i = 0; i < N - 2; ++i) sticky |= m[i] != 0;
  return roundToExtended(negative, exponent + 64 * (N - 2), top, sticky);
}

// Whether every value within v's error bound rounds to the same 64-bit value (then `out`).
template <int N>
bool decided(const Big<N>& v, int errorBits, SoftExtended& out) {
  if (v.isZero()) return false;
  // d covers |v| 2^-errorBits in units of the last bit
  Words<N> d = shiftedRight<N>(v.m, errorBits);
  Words<N> one{};
  one[0] = 1;
  addInto<N>(d, one);
  Words<N> low = v.m, high = v.m;
  subtractFrom<N>(low, d);
  const bool carried = addInto<N>(high, d) != 0;
  const SoftExtended lowRounded = roundedBig<N>(v.negative, v.exponent, low);
  SoftExtended highRounded;
  if (carried) {  // past 2^(64 N): the power of two itself bounds the interval
    Words<N> power{};
    power[N - 1] = 1ull << 63;
    highRounded = roundedBig<N>(v.negative, v.exponent + 1, power);
  } else {
    highRounded = roundedBig<N>(v.negative, v.exponent, high);
  }
  if (lowRounded.signExponent() != highRounded.signExponent() ||
      lowRounded.significand() != highRounded.significand())
    return false;
  out = lowRounded;
  return true;
}

template <int N>
bool tryWidth(Function f, SoftExtended a, SoftExtended b, SoftExtended& out) {
  return decided(evaluate<N>(f, a, b), 64 * N - kErrorSlackBits, out);
}

}  // namespace

SoftExtended exactly(Function f, SoftExtended a, SoftExtended b) {
  SoftExtended out;
  if (tryWidth<4>(f, a, b, out) || tryWidth<8>(f, a, b, out) || tryWidth<16>(f, a, b, out)) return out;
  const Big<16> v = evaluate<16>(f, a, b);
  return roundedBig<16>(v.negative, v.exponent, v.m);
}

template <int N>
SoftExtended nearestAtWidth(Function f, SoftExtended a, SoftExtended b) {
  const Big<N> v = evaluate<N>(f, a, b);
  if (v.isZero()) return SoftExtended();
  return roundedBig<N>(v.negative, v.exponent, v.m);
}

SoftExtended nearestAt(int words, Function f, SoftExtended a, SoftExtended b) {
  switch (words) {
    case 4:
      return nearestAtWidth<4>(f, a, b);
    case 8:
      return nearestAtWidth<8>(f, a, b);
    default:
      return nearestAtWidth<16>(f, a, b);
  }
}

}  // namespace marovel::core::extended_exact
