// extended_math.cpp: sin, cos, tan, asin and atan2 of SoftExtended.
// Each is evaluated in a 128-bit software float (Wide: every operation truncates, so a result
// carries an error of a few units in its 127th bit) and rounded once to the 64-bit significand.
// That is correctly rounded except when the exact value lies within about 2^-60 of an ulp of a
// rounding boundary. Sine and cosine reduce their argument by the bits of 2/pi (up to 16 704 of
// them for the largest exponents), so huge arguments are reduced exactly too.
#include <cmath>

#include "core/extended.hpp"
#include "core/extended_parts.hpp"

namespace marovel::core {

using namespace extended_parts;

namespace {

// The constants below come from scripts/extended-constants.py.
// NOTE: regenerate both tables together with that script.
// 2/pi = sum kTwoOverPi[i] * 2^(-64 (i + 1)), truncated
constexpr int kTwoOverPiWords = 264;
constexpr std::uint64_t kTwoOverPi[kTwoOverPiWords] = {
    0xa2f9836e4e441529ull, 0xfc2757d1f534ddc0ull, 0xdb6295993c439041ull, 0xfe5163abdebbc561ull,
    0xb7246e3a424dd2e0ull, 0x06492eea09d1921cull, 0xfe1deb1cb129a73eull, 0xe88235f52ebb4484ull,
    0xe99c7026b45f7e41ull, 0x3991d639835339f4ull, 0x9c845f8bbdf9283bull, 0x1ff897ffde05980full,
    0xef2f118b5a0a6d1full, 0x6d367ecf27cb09b7ull, 0x4f463f669e5fea2dull, 0x7527bac7ebe5f17bull,
    0x3d0739f78a5292eaull, 0x6bfb5fb11f8d5d08ull, 0x56033046fc7b6babull, 0xf0cfbc209af4361dull,
    0xa9e391615ee61b08ull, 0x6599855f14a06840ull, 0x8dffd8804d732731ull, 0x06061556ca73a8c9ull,
    0x60e27bc08c6b47c4ull, 0x19c367cddce8092aull, 0x8359c4768b961ca6ull, 0xddaf44d15719053eull,
    0xa5ff07053f7e33e8ull, 0x32c2de4f98327dbbull, 0xc33d26ef6b1e5ef8ull, 0x9f3a1f35caf27f1dull,
    0x87f121907c7c246aull, 0xfa6ed5772d30433bull, 0x15c614b59d19c3c2ull, 0xc4ad414d2c5d000cull,
    0x467d862d71e39ac6ull, 0x9b0062337cd2b497ull, 0xa7b4d55537f63ed7ull, 0x1810a3fc764d2a9dull,
    0x64abd770f87c6357ull, 0xb07ae715175649c0ull, 0xd9d63b3884a7cb23ull, 0x24778ad623545ab9ull,
    0x1f001b0af1dfce19ull, 0xff319f6a1e666157ull, 0x9947fbacd87f7eb7ull, 0x652289e83260bfe6ull,
    0xcdc4ef09366cd43full, 0x5dd7de16de3b5892ull, 0x9bde2822d2e88628ull, 0x4d58e232cac616e3ull,
    0x08cb7de050c017a7ull, 0x1df35be01834132eull, 0x6212830148835b8eull, 0xf57fb0adf2e91e43ull,
    0x4a48d36710d8ddaaull, 0x425faece616aa428ull, 0x0ab499d3f2a6067full, 0x775c83c2a3883c61ull,
    0x78738a5a8cafbdd7ull, 0x6f63a62dcbbff4efull, 0x818d67c12645ca55ull, 0x36d9cad2a8288d61ull,
    0xc277c9121426049bull, 0x4612c459c444c5c8ull, 0x91b24df31700ad43ull, 0xd4e5492910d5fdfcull,
    0xbe00cc941eeece70ull, 0xf53e1380f1ecc3e7ull, 0xb328f8c79405933eull, 0x71c1b3092ef3450bull,
    0x9c12887b20ab9fb5ull, 0x2ec292472f327b6dull, 0x550c90a7721fe76bull, 0x96cb314a1679e279ull,
    0x4189dff49794e884ull, 0xe6e29731996bed88ull, 0x365f5f0efdbbb49aull, 0x486ca46742727132ull,
    0x5d8db8159f09e5bcull, 0x25318d3974f71c05ull, 0x30010c0d68084b58ull, 0xee2c90aa4702e774ull,
    0x24d6bda67df77248ull, 0x6eef169fa6948ef6ull, 0x91b45153d1f20acfull, 0x3398207e4bf56863ull,
    0xb25f3edd035d407full, 0x8985295255c06437ull, 0x10d86d324832754cull, 0x5bd4714e6e5445c1ull,
    0x090b69f52ad56614ull, 0x9d072750045ddb3bull, 0xb4c576ea17f9877dull, 0x6b49ba271d296996ull,
    0xacccc65414ad6ae2ull, 0x9089d98850722cbeull, 0xa4049407777030f3ull, 0x27fc00a871ea49c2ull,
    0x663de06483dd9797ull, 0x3fa3fd94438c860dull, 0xde41319d39928c70ull, 0xdde7b7173bdf082bull,
    0x3715a0805c93805aull, 0x921110d8e80faf80ull, 0x6c4bffdb0f903876ull, 0x185915a562bbcb61ull,
    0xb989c7bd401004f2ull, 0xd2277549f6b6ebbbull, 0x22dbaa140a2f2689ull, 0x768364333b091a94ull,
    0x0eaa3a51c2a31daeull, 0xedaf12265c4dc26dull, 0x9c7a2d9756c0833full, 0x03f6f0098c402b99ull,
    0x316d07b43915200cull, 0x5bc3d8c492f54badull, 0xc6a5ca4ecd37a736ull, 0xa9e69492ab6842ddull,
    0xde6319ef8c76528bull, 0x6837dbfcaba1ae31ull, 0x15dfa1ae00dafb0cull, 0x664d64b705ed3065ull,
    0x29bf56573aff47b9ull, 0xf96af3be75df9328ull, 0x3080abf68c6615cbull, 0x040622fa1de4d9a4ull,
    0xb33d8f1b5709cd36ull, 0xe9424ea4be13b523ull, 0x331aaaf0a8654fa5ull, 0xc1d20f3f0bcd785bull,
    0x76f923048b7b7217ull, 0x8953a6c6e26e6f00ull, 0xebef584a9bb7dac4ull, 0xba66aacfcf761d02ull,
    0xd12df1b1c1998c77ull, 0xadc3da4886a05df7ull, 0xf480c62ff0ac9aecull, 0xddbc5c3f6dded01full,
    0xc790b6db2a3a25a3ull, 0x9aaf009353ad0457ull, 0xb6b42d297e804ba7ull, 0x07da0eaa76a1597bull,
    0x2a12162db7dcfde5ull, 0xfafedb89fdbe896cull, 0x76e4fca90670803eull, 0x156e85ff87fd073eull,
    0x2833676186182aeaull, 0xbd4dafe7b36e6d8full, 0x3967955bbf3148d7ull, 0x8416df30432dc735ull,
    0x6125ce70c9b8cb30ull, 0xfd6cbfa200a4e46cull, 0x05a0dd5a476f21d2ull, 0x1262845cb9496170ull,
    0xe0566b0152993755ull, 0x50b7d51ec4f1335full, 0x6e13e4305da92e85ull, 0xc3b21d3632a1a4b7ull,
    0x08d4b1ea21f716e4ull, 0x698f77ff2780030cull, 0x2d408da0cd4f99a5ull, 0x20d3a2b30a5d2f42ull,
    0xf9b4cbda11d0be7dull, 0xc1db9bbd17ab81a2ull, 0xca5c6a0817552e55ull, 0x0027f0147f8607e1ull,
    0x640b148d4196debeull, 0x872afddab6256b34ull, 0x897bfef3059ebfb9ull, 0x4f6a68a82a4a5ac4ull,
    0x4fbcf82d985ad795ull, 0xc7f48d4d0da63a20ull, 0x5f57a4b13f149538ull, 0x800120cc86dd71b6ull,
    0xdec9f560bf11654dull, 0x6b0701acb08cd0c0ull, 0xb24855510efb1ec3ull, 0x72953b06a33540c0ull,
    0x7bdc06cc45e0fa29ull, 0x4ec8cad641f3e8deull, 0x647cd8649b31bed9ull, 0xc397a4d45877c5e3ull,
    0x6913daf03c3aba46ull, 0x18465f7555f5bdd2ull, 0xc6926e5d2eaced44ull, 0x0e423e1c87c461e9ull,
    0xfd29f3d6e7ca7c22ull, 0x35916fc5e0088dd7ull, 0xffe26a6ec6fdb0c1ull, 0x0893745d7cb2ad6bull,
    0x9d6ecd7b723e6a11ull, 0xc6a9cff7df7329baull, 0xc9b55100b70db2e2ull, 0x24ba74607de58ad8ull,
    0x742c150d0c188194ull, 0x667e162901767a9full, 0xbefdfdef4556367eull, 0xd913d9ecb9ba8bfcull,
    0x97c427a831c36ef1ull, 0x36c59456a8d8b5a8ull, 0xb40ecccf2d891234ull, 0x576f89562ce3ce99ull,
    0xb920d6aa5e6b9c2aull, 0x3ecc5f114a0bfdfbull, 0xf4e16d3b8e2c86e2ull, 0x84d4e9a9b4fcd1eeull,
    0xefc9352e61392f44ull, 0x2138c8d91b0afc81ull, 0x6a4afbd81c2f84b4ull, 0x538c994ecc2254dcull,
    0x552ad6c6c096190bull, 0xb8701a649569605aull, 0x26ee523f0f117f11ull, 0xb5f4f5cbfc2dbc34ull,
    0xeebc34cc5de8605eull, 0xdd9b8e67ef3392b8ull, 0x17c99b5861bc57e1ull, 0xc68351103ed84871ull,
    0xdddd1c2da118af46ull, 0x2c21d7f359987ad9ull, 0xc0549efa864ffc06ull, 0x56ae79e536228922ull,
    0xad38dc9367aae855ull, 0x3826829be7caa40dull, 0x51b133990ed7a948ull, 0x0569f0b265a7887full,
    0x974c8836d1f9b392ull, 0x214a827b21cf98dcull, 0x9f405547dc3a74e1ull, 0x42eb67df9dfe5fd4ull,
    0x5ea4677b7aacbaa2ull, 0xf65523882b55ba41ull, 0x086e59862a218347ull, 0x39e6e389d49ee540ull,
    0xfb49e956ffca0f1cull, 0x8a59c52bfa94c5c1ull, 0xd3cfc50fae5adb86ull, 0xc5476243853b8621ull,
    0x94792c8761107b4cull, 0x2a1a2c8012bf4390ull, 0x2688893c78e4c4a8ull, 0x7bdbe5c23ac4eaf4ull,
    0x268a67f7bf920d2bull, 0xa365b1933d0b7cbdull, 0xdc51a463dd27dde1ull, 0x6919949a9529a828ull,
    0xce68b4ed09209f44ull, 0xca984e638270237cull, 0x7e32b90f8ef5a7e7ull, 0x561408f1212a9db5ull,
    0x4d7e6f5119a5abf9ull, 0xb5d6df8261dd9602ull, 0x36169f3ac4a1a283ull, 0x6ded727a8d39a9b8ull,
    0x825c326b5b2746edull, 0x34007700d255f4fcull, 0x4d59018071e0e13full, 0x89b295f364a8f1aeull,
    0xa74b38fc4ceab2bbull, 0x47270babc3a734baull, 0x6052dd34f8563aebull, 0x7e8a31bb365895b7ull,
};
// pi/2 = kHalfPi * 2^-191, truncated to 192 bits
constexpr std::uint64_t kHalfPi[3] = {0xc90fdaa22168c234ull, 0xc4c6628b80dc1cd1ull, 0x29024e088a67cc74ull};

// What the library's asin gives outside [-1, 1]: a positive quiet NaN, where the x87's own
// invalid operations give the negative one.
constexpr SoftExtended kDomainNaN =
    SoftExtended::fromBits(SoftExtended::kExponentMask, SoftExtended::kIntegerBit | SoftExtended::kQuietBit);

// value = significand * 2^exponent, the significand normalized to bit 127 (or zero).
struct Wide {
  bool negative = false;
  int exponent = 0;
  U128 significand = 0;
};

// Where the processor multiplies 64-bit words into 128 bits (x86-64, arm64) its 128-bit shifts
// and sums are inline too. In wasm they are not: a variable 128-bit shift is a library call, so
// there the shifts and the product are worked out on two 64-bit words (the same bits either way).
std::uint64_t highWord(U128 v) { return static_cast<std::uint64_t>(v >> 64); }
std::uint64_t lowWord(U128 v) { return static_cast<std::uint64_t>(v); }
U128 joined(std::uint64_t high, std::uint64_t low) { return (U128{high} << 64) | low; }

// v << shift for 0 <= shift < 128.
U128 shiftedLeft(U128 v, int shift) {
#if defined(MAROVEL_WIDE_MULTIPLY)
  return v << shift;
#else
  if (shift == 0) return v;
  const std::uint64_t high = highWord(v), low = lowWord(v);
  if (shift >= 64) return joined(low << (shift - 64), 0);
  return joined((high << shift) | (low >> (64 - shift)), low << shift);
#endif
}

// v >> shift for 0 <= shift < 128.
U128 shiftedRight(U128 v, int shift) {
#if defined(MAROVEL_WIDE_MULTIPLY)
  return v >> shift;
#else
  if (shift == 0) return v;
  const std::uint64_t high = highWord(v), low = lowWord(v);
  if (shift >= 64) return high >> (shift - 64);
  return joined(high >> shift, (low >> shift) | (high << (64 - shift)));
#endif
}

Wide normalized(bool negative, int exponent, U128 significand) {
  // A product of two normalized significands, or a sum of two with the same sign, is at most one
  // bit short: shifted by 0 or 1 without a branch (which way it goes is as good as random).
  const std::uint64_t high = highWord(significand), low = lowWord(significand);
  if (high >= std::uint64_t{1} << 62) {
    const std::uint64_t shift = ~high >> 63;
    const U128 shifted = joined((high << shift) | ((low >> 63) & shift), low << shift);
    return {negative, exponent - static_cast<int>(shift), shifted};
  }
  if (significand == 0) return {};
  const int shift = 128 - bitLength(significand);
  return {negative, exponent - shift, shiftedLeft(significand, shift)};
}

Wide wideOf(SoftExtended x) {
  const Parts p = partsOf(x);
  return normalized(p.negative, p.exponent, p.significand);
}

Wide wideOf(std::int64_t v) {
  const U128 magnitude =
      v < 0 ? U128(0 - static_cast<std::uint64_t>(v)) : U128(static_cast<std::uint64_t>(v));
  return normalized(v < 0, 0, magnitude);
}

SoftExtended rounded(const Wide& w) { return roundToExtended(w.negative, w.exponent, w.significand, false); }

Wide negated(Wide w) {
  w.negative = !w.negative;
  return w;
}

Wide scaled(Wide w, int powerOfTwo) {
  if (w.significand != 0) w.exponent += powerOfTwo;
  return w;
}

// The high 128 bits of a 256-bit product (the low 128 bits truncated).
[[gnu::always_inline]] inline U128 multiplyHigh(U128 a, U128 b) {
  const std::uint64_t ah = highWord(a), al = lowWord(a), bh = highWord(b), bl = lowWord(b);
#if defined(MAROVEL_WIDE_MULTIPLY)
  const U128 mask = ~std::uint64_t{0};
  const U128 hh = soft_words::product(ah, bh), hl = soft_words::product(ah, bl);
  const U128 lh = soft_words::product(al, bh), ll = soft_words::product(al, bl);
  const U128 middle = (ll >> 64) + (hl & mask) + (lh & mask);
  return hh + (hl >> 64) + (lh >> 64) + (middle >> 64);
#else
  std::uint64_t hhHigh, hhLow, hlHigh, hlLow, lhHigh, lhLow, llHigh, llLow;
  soft_words::multiply(ah, bh, hhHigh, hhLow);
  soft_words::multiply(ah, bl, hlHigh, hlLow);
  soft_words::multiply(al, bh, lhHigh, lhLow);
  soft_words::multiply(al, bl, llHigh, llLow);
  (void)llLow;
  // The carries out of the middle word: llHigh + hlLow + lhLow < 3 * 2^64.
  std::uint64_t middle = llHigh + hlLow;
  std::uint64_t middleCarry = middle < hlLow ? 1 : 0;
  middle += lhLow;
  middleCarry += middle < lhLow ? 1 : 0;
  // hh + hlHigh + lhHigh + middleCarry
  std::uint64_t low = hhLow + hlHigh;
  std::uint64_t carry = low < hlHigh ? 1 : 0;
  low += lhHigh;
  carry += low < lhHigh ? 1 : 0;
  low += middleCarry;
  carry += low < middleCarry ? 1 : 0;
  return joined(hhHigh + carry, low);
#endif
}

// Inlined into the series' loops: in wasm a call costs the result's trip through memory (the sum
// is better left a call; inlined too it made the code slower).
[[gnu::always_inline]] inline Wide operator*(const Wide& a, const Wide& b) {
  if (a.significand == 0 || b.significand == 0) return {};
  return normalized(a.negative != b.negative, a.exponent + b.exponent + 128,
                    multiplyHigh(a.significand, b.significand));
}

Wide operator+(const Wide& a, const Wide& b) {
  if (a.significand == 0) return b;
  if (b.significand == 0) return a;
  const bool aLarger =
      a.exponent > b.exponent || (a.exponent == b.exponent && a.significand >= b.significand);
  const Wide& big = aLarger ? a : b;
  const Wide& small = aLarger ? b : a;
  // One bit of headroom for the carry; the smaller operand's lowest bits are dropped.
  const int distance = big.exponent - small.exponent + 1;
  const U128 x = big.significand >> 1;
  const U128 y = distance >= 128 ? 0 : shiftedRight(small.significand, distance);
  const U128 sum = big.negative == small.negative ? x + y : x - y;
  return normalized(big.negative, big.exponent + 1, sum);
}

Wide operator-(const Wide& a, const Wide& b) { return a + negated(b); }

// 1/b: a double estimate and two Newton steps, each doubling the good bits (53, 106, then the
// 127 or so the truncating operations keep).
Wide reciprocal(const Wide& b) {
  const int exponent = b.exponent + 127;  // b = m * 2^exponent with m in [1, 2)
  const double m = std::ldexp(static_cast<double>(static_cast<std::uint64_t>(b.significand >> 64)), -63);
  Wide y = scaled(wideOf(SoftExtended(1 / m)), -exponent);
  y.negative = b.negative;
  const Wide two = wideOf(std::int64_t{2});
  for (int i = 0; i < 2; ++i) y = y * (two - b * y);
  return y;
}

Wide operator/(const Wide& a, const Wide& b) { return a * reciprocal(b); }

Wide wideSqrt(const Wide& w) {
  if (w.significand == 0) return {};
  // Newton steps for 1/sqrt from a double estimate, each doubling the good bits (53, 106, 128).
  const int exponent = w.exponent + 127;  // w = m * 2^exponent with m in [1, 2)
  const double m = std::ldexp(static_cast<double>(w.significand >> 64), -63);
  const double estimate = (exponent & 1) != 0 ? 1 / std::sqrt(2 * m) : 1 / std::sqrt(m);
  const int half = (exponent & 1) != 0 ? (exponent - 1) / 2 : exponent / 2;
  // y ~ 1/sqrt(w) = estimate * 2^-half
  Wide y = scaled(wideOf(SoftExtended(estimate)), -half);
  const Wide three = wideOf(std::int64_t{3});
  for (int i = 0; i < 3; ++i) y = scaled(y * (three - w * y * y), -1);
  return w * y;
}

// 1/n! for n = 0 .. kFactorials - 1, computed once.
constexpr int kFactorials = 40;
const Wide* inverseFactorials() {
  static const auto table = [] {
    struct Table {
      Wide values[kFactorials];
    } t;
    t.values[0] = wideOf(std::int64_t{1});
    for (int n = 1; n < kFactorials; ++n) t.values[n] = t.values[n - 1] / wideOf(std::int64_t{n});
    return t;
  }();
  return table.values;
}

// 1/(2k + 1) for the arctangent series, computed once.
constexpr int kArctangentTerms = 56;
const Wide* oddReciprocals() {
  static const auto table = [] {
    struct Table {
      Wide values[kArctangentTerms];
    } t;
    for (int k = 0; k < kArctangentTerms; ++k) t.values[k] = reciprocal(wideOf(std::int64_t{2 * k + 1}));
    return t;
  }();
  return table.values;
}

Wide halfPi() { return {false, -127, (U128{kHalfPi[0]} << 64) | kHalfPi[1]}; }

// sin(r) and cos(r) for |r| <= pi/4 (a little beyond is harmless): Taylor series to r^35.
Wide sineSeries(const Wide& r) {
  const Wide* f = inverseFactorials();
  const Wide z = r * r;
  Wide sum = f[35];
  for (int n = 33; n >= 1; n -= 2) sum = f[n] - z * sum;  // sum_k (-1)^k z^k / (2k + 1)!
  return r * sum;
}

Wide cosineSeries(const Wide& r) {
  const Wide* f = inverseFactorials();
  const Wide z = r * r;
  Wide sum = f[36];
  for (int n = 34; n >= 0; n -= 2) sum = f[n] - z * sum;  // sum_k (-1)^k z^k / (2k)!
  return sum;
}

// The 128 bits of a multi-word integer (most significant word first) that start `bit` bits
// below the top of word 0; bits past the last word read as zero.
U128 windowBits(const std::uint64_t* words, int count, int bit) {
  const int index = bit / 64, shift = bit % 64;
  const auto word = [&](int i) { return i < count ? words[i] : std::uint64_t{0}; };
  const std::uint64_t w0 = word(index), w1 = word(index + 1), w2 = word(index + 2);
  if (shift == 0) return (U128{w0} << 64) | w1;
  const std::uint64_t high = (w0 << shift) | (w1 >> (64 - shift));
  const std::uint64_t low = (w1 << shift) | (w2 >> (64 - shift));
  return (U128{high} << 64) | low;
}

// x = q * pi/2 + r with |r| <= pi/4: the quadrant q mod 4 and r in Wide.
struct Reduced {
  int quadrant;
  Wide r;
};

// m * (320 bits of 2/pi) takes 384 bits; one more zero word on top keeps every window in range.
constexpr int kProductWords = 7;

Reduced reduce(SoftExtended x) {
  const Wide wx = wideOf(x);
  const Wide quarterPi = scaled(halfPi(), -1);
  const Wide absolute{false, wx.exponent, wx.significand};
  if (absolute.exponent < quarterPi.exponent ||
      (absolute.exponent == quarterPi.exponent && absolute.significand <= quarterPi.significand))
    return {0, wx};
  const Parts p = partsOf(x);
  // x * 2/pi = m * 2^e * sum(bit_k 2^-k). Bits k < e - 1 add multiples of 4, so the window of
  // 320 bits from k0 = max(1, e - 1) gives the quadrant and the fraction to better than 2^-250.
  const int e = p.exponent;
  const int k0 = e - 1 > 1 ? e - 1 : 1;
  std::uint64_t window[5];
  for (int i = 0; i < 5; ++i) {
    const U128 bits = windowBits(kTwoOverPi, kTwoOverPiWords, k0 - 1 + 64 * i);
    window[i] = static_cast<std::uint64_t>(bits >> 64);
  }
  // product = m * window, most significant word first
  std::uint64_t product[kProductWords] = {};
  U128 carry = 0;
  for (int i = 4; i >= 0; --i) {
    const U128 t = soft_words::product(window[i], p.significand) + carry;
    product[i + 2] = static_cast<std::uint64_t>(t);
    carry = t >> 64;
  }
  product[1] = static_cast<std::uint64_t>(carry);
  // value = product * 2^(e - k0 - 319): the binary point sits `point` bits above the bottom
  const int point = k0 + 319 - e;
  const int pointFromTop = 64 * kProductWords - point;  // bits above the point
  const U128 atPoint = windowBits(product, kProductWords, pointFromTop - 2);
  int quadrant = static_cast<int>(atPoint >> 126) & 3;
  // the fraction, 256 bits of it, as two 128-bit halves
  U128 high = windowBits(product, kProductWords, pointFromTop);
  U128 low = windowBits(product, kProductWords, pointFromTop + 128);
  bool negative = false;
  if ((high >> 127) != 0) {  // fraction >= 1/2: step to the next quadrant, r = fraction - 1
    quadrant = (quadrant + 1) & 3;
    negative = true;
    low = ~low + 1;
    high = ~high + (low == 0 ? 1 : 0);
  }
  // normalize the 256-bit fraction into 128 bits
  int exponent = -128;
  if (high == 0) {
    high = low;
    low = 0;
    exponent -= 128;
  }
  if (high == 0) return {quadrant, Wide{}};
  const int shift = 128 - bitLength(high);
  if (shift > 0) high = shiftedLeft(high, shift) | shiftedRight(low, 128 - shift);
  const Wide fraction{negative != p.negative, exponent - shift, high};
  if (p.negative) quadrant = (4 - quadrant) & 3;
  return {quadrant, fraction * halfPi()};
}

// sum_k (-1)^k q^(2k+1) / (2k + 1) over the first `terms` terms: enough for 2^-128 with 56 terms
// when |q| <= tan(pi/8), with 18 when |q| <= 1/16.
Wide arctangentSeries(const Wide& q, int terms) {
  const Wide* c = oddReciprocals();
  const Wide z = q * q;
  Wide sum = c[terms - 1];
  for (int k = terms - 2; k >= 0; --k) sum = c[k] - z * sum;
  return q * sum;
}

constexpr int kReducedTerms = 18;
constexpr int kEighths = 8;

// atan(k/8) for k = 0 .. 8, computed once with the long series (past tan(pi/8) through
// atan(c) = pi/4 + atan((c - 1) / (c + 1))).
const Wide* eighthArctangents() {
  static const auto table = [] {
    struct Table {
      Wide values[kEighths + 1];
    } t;
    const Wide one = wideOf(std::int64_t{1});
    for (int k = 0; k <= kEighths; ++k) {
      const Wide c = scaled(wideOf(std::int64_t{k}), -3);
      t.values[k] = k <= 3  // 3/8 lies below tan(pi/8)
                        ? arctangentSeries(c, kArctangentTerms)
                        : scaled(halfPi(), -1) + arctangentSeries((c - one) / (c + one), kArctangentTerms);
    }
    return t;
  }();
  return table.values;
}

// atan(a / b) for 0 <= a <= b, b > 0: q = a / b, the nearest eighth c = k/8 and
// atan(q) = atan(c) + atan((q - c) / (1 + q c)), the last argument within 1/16.
Wide arctangentOfRatio(const Wide& a, const Wide& b) {
  const Wide q = a / b;
  if (q.significand == 0) return q;
  const double approximate =
      std::ldexp(static_cast<double>(static_cast<std::uint64_t>(q.significand >> 64)), q.exponent + 64);
  int k = static_cast<int>(approximate * kEighths + 0.5);
  if (k > kEighths) k = kEighths;
  if (k == 0) return arctangentSeries(q, kReducedTerms);
  const Wide c = scaled(wideOf(std::int64_t{k}), -3);
  const Wide t = (q - c) / (wideOf(std::int64_t{1}) + q * c);
  return eighthArctangents()[k] + arctangentSeries(t, kReducedTerms);
}

bool wideLess(const Wide& a, const Wide& b) {
  if (a.significand == 0) return b.significand != 0;
  if (b.significand == 0) return false;
  return a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand);
}

// atan2 of magnitudes and signs in Wide, for finite, not both zero.
Wide arctangent2(const Wide& y, const Wide& x, bool xNegative) {
  Wide ay = y, ax = x;
  ay.negative = ax.negative = false;
  Wide angle = !wideLess(ax, ay) ? arctangentOfRatio(ay, ax) : halfPi() - arctangentOfRatio(ax, ay);
  if (xNegative) angle = scaled(halfPi(), 1) - angle;
  angle.negative = y.negative;
  return angle;
}

}  // namespace

SoftExtended sin(SoftExtended x) {
  if (unsupported(x)) return kDefaultNaN;
  if (x.isNaN()) return quieted(x);
  if (x.isInfinite()) return kDefaultNaN;
  if (x.isZero()) return x;
  const Reduced red = reduce(x);
  switch (red.quadrant) {
    case 0:
      return rounded(sineSeries(red.r));
    case 1:
      return rounded(cosineSeries(red.r));
    case 2:
      return rounded(negated(sineSeries(red.r)));
    default:
      return rounded(negated(cosineSeries(red.r)));
  }
}

SoftExtended cos(SoftExtended x) {
  if (unsupported(x)) return kDefaultNaN;
  if (x.isNaN()) return quieted(x);
  if (x.isInfinite()) return kDefaultNaN;
  if (x.isZero()) return SoftExtended(1);
  const Reduced red = reduce(x);
  switch (red.quadrant) {
    case 0:
      return rounded(cosineSeries(red.r));
    case 1:
      return rounded(negated(sineSeries(red.r)));
    case 2:
      return rounded(negated(cosineSeries(red.r)));
    default:
      return rounded(sineSeries(red.r));
  }
}

SoftExtended tan(SoftExtended x) {
  if (unsupported(x)) return kDefaultNaN;
  if (x.isNaN()) return quieted(x);
  if (x.isInfinite()) return kDefaultNaN;
  if (x.isZero()) return x;
  const Reduced red = reduce(x);
  const Wide s = sineSeries(red.r), c = cosineSeries(red.r);
  return rounded((red.quadrant & 1) == 0 ? s / c : negated(c / s));
}

SoftExtended atan2(SoftExtended y, SoftExtended x) {
  if (unsupported(y) || unsupported(x)) return kDefaultNaN;
  if (y.isNaN() || x.isNaN()) return propagateNaN(y, x);
  const bool yNegative = y.signBit(), xNegative = x.signBit();
  const Wide pi = scaled(halfPi(), 1);
  const auto signed_ = [&](Wide w) {
    w.negative = yNegative;
    return rounded(w);
  };
  if (y.isInfinite()) {
    if (x.isInfinite()) return signed_(xNegative ? pi - scaled(halfPi(), -1) : scaled(halfPi(), -1));
    return signed_(halfPi());
  }
  if (x.isInfinite()) return xNegative ? signed_(pi) : zero(yNegative);
  if (y.isZero()) return xNegative ? signed_(pi) : zero(yNegative);
  if (x.isZero()) return signed_(halfPi());
  return rounded(arctangent2(wideOf(y), wideOf(x), xNegative));
}

SoftExtended asin(SoftExtended x) {
  if (unsupported(x)) return kDefaultNaN;
  if (x.isNaN()) return quieted(x);
  if (x.isInfinite()) return kDomainNaN;
  if (x.isZero()) return x;
  const Parts p = partsOf(x);
  // |x| < 2^-33: asin(x) = x + x^3/6 + ..., within half an ulp of x
  if (p.exponent < -33 - 63) return canonical(x);
  const Wide one = wideOf(std::int64_t{1});
  Wide ax = wideOf(x);
  ax.negative = false;
  if (wideLess(one, ax)) return kDomainNaN;
  Wide angle = halfPi();
  if (wideLess(ax, one)) {
    // asin(x) = atan(x / sqrt((1 - x)(1 + x))); the two factors are exact
    const Wide root = wideSqrt((one - ax) * (one + ax));
    angle = arctangent2(ax, root, false);
  }
  angle.negative = p.negative;
  return rounded(angle);
}

}  // namespace marovel::core
