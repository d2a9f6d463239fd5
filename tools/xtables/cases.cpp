// cases.cpp: awkward, random and recorded arguments for the tables.
#include "cases.hpp"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace marovel::xtables {

namespace {

using core::SoftExtended;

constexpr std::uint16_t kSign = 0x8000;
constexpr std::uint64_t kTop = 1ull << 63;

Value ext(std::uint16_t se, std::uint64_t m) { return {se, m}; }
Value ofDouble(double d) { return valueOf(SoftExtended(d)); }
Value ofFloat(float f) { return valueOf(SoftExtended(f)); }

// splitmix64: a small generator whose sequence is the same on every platform.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
};

// A random extended value with its biased exponent within [low, high] (normal significand).
Value randomIn(Random& r, int low, int high) {
  const auto e = static_cast<std::uint16_t>(low + r.below(high - low + 1));
  std::uint64_t m = r.next() | kTop;
  if (r.below(8) == 0) m &= ~((1ull << r.below(64)) - 1);  // short significands make ties
  return ext(static_cast<std::uint16_t>(e | (r.below(2) != 0 ? kSign : 0)), m);
}

// Any bit pattern: subnormals, infinities, NaNs, and (with `rejected`) now and then an encoding
// the x87 rejects, a non-zero exponent without the integer bit (its operations give the real
// indefinite for it, as SoftExtended's do).
Value randomAny(Random& r, bool rejected) {
  const int kind = r.below(16);
  if (rejected && r.below(64) == 0)
    return ext(static_cast<std::uint16_t>(1 + r.below(0xFFFE)), r.next() >> (1 + r.below(63)));
  std::uint16_t e;
  if (kind < 10)
    e = static_cast<std::uint16_t>(r.below(0x7FFF));
  else if (kind < 12)
    e = 0;
  else if (kind < 14)
    e = 0x7FFF;
  else
    e = static_cast<std::uint16_t>(16383 - 80 + r.below(160));
  std::uint64_t m = r.next();
  m = e == 0 ? m >> r.below(64) & ~kTop : m | kTop;
  if (e == 0x7FFF && r.below(2) == 0) m = kTop;
  if (r.below(8) == 0 && e != 0x7FFF) m &= ~((1ull << r.below(64)) - 1);
  return ext(static_cast<std::uint16_t>(e | (r.below(2) != 0 ? kSign : 0)), m);
}

constexpr int kBias = 16383;

// Whether `op`'s cases take the rejected encodings and pseudo-denormals: the x87's own operations
// read them as SoftExtended does. The C library's lroundl reads them its own way, and the
// elementary functions' random cases are also held to a binary128 reference (the core tests),
// which reads the bits as a number, so those two get valid encodings only.
bool nativeReadsEveryEncoding(Op op) { return opIsExact(op) && op != Op::kLround; }

Value randomFor(Op op, Random& r, const Value& first, bool second) {
  const int pick = r.below(4);
  if (pick == 0) return randomAny(r, nativeReadsEveryEncoding(op));
  switch (op) {
    case Op::kAsin:
      return pick == 1 ? randomIn(r, kBias - 70, kBias - 1) : randomIn(r, kBias - 4, kBias - 1);
    case Op::kSin:
    case Op::kCos:
    case Op::kTan:
      if (pick == 1) return randomIn(r, kBias - 70, kBias + 70);
      if (pick == 2) return randomIn(r, kBias + 70, 0x7FFE);
      return randomIn(r, kBias - 3, kBias + 10);
    case Op::kToFloat:
      return pick == 1 ? randomIn(r, kBias - 160, kBias - 120) : randomIn(r, kBias - 130, kBias + 130);
    case Op::kToDouble:
      return pick == 1 ? randomIn(r, kBias - 1090, kBias - 1015) : randomIn(r, kBias - 1030, kBias + 1030);
    case Op::kToInt32:
    case Op::kToInt64:
    case Op::kToUint32:
    case Op::kLround:
    case Op::kFloor:
    case Op::kTrunc:
      return randomIn(r, kBias - 3, kBias + 66);
    default:
      // Second operands near the first one's exponent, for cancellation and exact remainders.
      if (second && pick == 1 && (first.signExponent & 0x7FFF) != 0x7FFF) {
        const int e = first.signExponent & 0x7FFF;
        return randomIn(r, e > 70 ? e - 70 : 1, e + 2 < 0x7FFE ? e + 2 : 0x7FFE);
      }
      return pick == 3 ? randomIn(r, 1, 0x7FFE) : randomIn(r, kBias - 70, kBias + 70);
  }
}

bool takesExtended(Op op) {
  return op != Op::kFromFloat && op != Op::kFromDouble && op != Op::kFromInt32 && op != Op::kFromInt64 &&
         op != Op::kFromUint32;
}

// Encodings at the ends of the range and in the middle of it: zeros, the smallest and largest
// subnormals, the smallest normal, 1 and its neighbours, halves, the largest finite value,
// infinity, quiet and signalling NaNs, and a few arbitrary ones.
const Value kSpecials[] = {
    ext(0, 0),
    ext(0, 1),
    ext(0, kTop - 1),
    ext(1, kTop),
    ext(0x3FFF, kTop),
    ext(0x3FFF, kTop + 1),
    ext(0x3FFE, ~0ull),
    ext(0x3FFE, kTop),
    ext(0x3FFF, 0xC000000000000000ull),
    ext(0x4000, 0xA000000000000000ull),
    ext(0x7FFE, ~0ull),
    ext(0x7FFF, kTop),
    ext(0x7FFF, 0xC000000000000000ull),
    ext(0x7FFF, 0xC000000000000001ull),
    ext(0x7FFF, kTop | 1),
    ext(0x7FFF, 0xE123456789ABCDEFull),
    ext(0x7FFD, 0xB504F333F9DE6484ull),
    ext(0x001E, 0xC90FDAA22168C235ull),
    ext(0x4000 + 16000, 0xC90FDAA22168C235ull),
    ext(0, kTop | 5),                    // a pseudo-denormal: read as the smallest exponent
    ext(0x3FFF, 0x4000000000000000ull),  // an unnormal: rejected
    ext(0x7FFF, 0),                      // a pseudo-infinity: rejected
};
constexpr std::size_t kSpecialCount = sizeof kSpecials / sizeof kSpecials[0];

}  // namespace

std::vector<Value> awkwardValues() {
  std::vector<Value> v(kSpecials, kSpecials + kSpecialCount);
  // integer limits and the halves beside them
  for (double d : {2147483647.0, 2147483648.0, 4294967295.0, 4294967296.0, 0x1p62, 0x1p63, 0x1p64, 0.5, 1.5,
                   2.5, -0.5, 2147483647.5, 2147483648.5, 4294967295.5})
    v.push_back(ofDouble(d));
  v.push_back(ext(kBias + 62, ~0ull));              // 2^63 - 1/2
  v.push_back(ext(kBias + 62, ~0ull - 1));          // 2^63 - 1
  v.push_back(ext(kBias + 31, kTop | 1ull << 31));  // 2^31 + 1/2
  // float and double boundaries: the largest, the smallest, and ties one step beyond
  v.push_back(ofFloat(3.4028235e38f));
  v.push_back(ofFloat(1.4e-45f));
  v.push_back(ofFloat(1.17549435e-38f));
  v.push_back(ofDouble(1.7976931348623157e308));
  v.push_back(ofDouble(4.9e-324));
  v.push_back(ext(kBias + 128, kTop));                   // 2^128: float overflow
  v.push_back(ext(kBias + 127, ~0ull));                  // rounds up to 2^128
  v.push_back(ext(kBias + 127, 0xFFFFFF7FFFFFFFFFull));  // just below the float overflow tie
  v.push_back(ext(kBias, kTop | 1ull << 39));            // 1 + 2^-24: a float tie
  v.push_back(ext(kBias, kTop | 3ull << 39));            // 1 + 3 * 2^-24: a float tie, rounds up
  v.push_back(ext(kBias, kTop | 1ull << 39 | 1));        // just above the tie
  v.push_back(ext(kBias, kTop | 1ull << 10));            // 1 + 2^-53: a double tie
  v.push_back(ext(kBias, kTop | 3ull << 10));
  v.push_back(ext(kBias - 1075, kTop));                  // half the smallest double subnormal
  v.push_back(ext(kBias - 150, kTop | 1));               // just above half the smallest float
  v.push_back(ext(kBias - 127, 0xFFFFFF8000000000ull));  // a float subnormal tie
  // multiples of the float pi, and of its half and quarter
  const SoftExtended pi = SoftExtended(3.1415927f);
  for (int k = -12; k <= 12; ++k) {
    v.push_back(valueOf(pi * SoftExtended(k)));
    v.push_back(valueOf(pi * SoftExtended(k) / SoftExtended(4)));
  }
  for (int k : {100, 1000, 65536, 1000000, 1 << 30}) v.push_back(valueOf(pi * SoftExtended(k)));
  // degrees to radians as the scenes form them: float degrees * float pi / 180
  for (int d = -360; d <= 720; d += 15) v.push_back(valueOf(SoftExtended(d) * pi / SoftExtended(180)));
  const std::size_t base = v.size();
  for (std::size_t i = 0; i < base; ++i) v.push_back(ext(v[i].signExponent ^ kSign, v[i].significand));
  return v;
}

std::vector<Arguments> awkwardCases() {
  const std::vector<Value> values = awkwardValues();
  // Second operands: the special encodings and the extremes at the head of the list, the float pi
  // and its multiples, and all of their negations; random cases cover the other pairs.
  std::vector<Value> partners(values.begin(), values.begin() + kSpecialCount);
  const SoftExtended pi = SoftExtended(3.1415927f);
  for (int k : {1, 2, 4}) partners.push_back(valueOf(pi * SoftExtended(k) / SoftExtended(2)));
  for (std::size_t i = 0, n = partners.size(); i < n; ++i)
    partners.push_back(ext(partners[i].signExponent ^ kSign, partners[i].significand));
  std::vector<Arguments> cases;
  for (int o = 0; o < static_cast<int>(Op::kCount); ++o) {
    const Op op = static_cast<Op>(o);
    if (!takesExtended(op)) continue;
    const auto skip = [&](const Value& v) {
      return !nativeReadsEveryEncoding(op) &&
             (((v.signExponent & 0x7FFF) != 0) != ((v.significand & kTop) != 0));
    };
    for (const Value& a : values) {
      if (skip(a)) continue;
      if (opArity(op) == 1) {
        cases.push_back({op, a, {}});
      } else {
        for (const Value& b : partners)
          if (!skip(b)) cases.push_back({op, a, b});
      }
    }
  }
  const auto bits = [](auto x) {
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof x);
    return Value{0, b};
  };
  for (float f : {0.0f, -0.0f, 1.4e-45f, -1.1754942e-38f, 3.4028235e38f, 3.1415927f, 1e30f, __builtin_inff(),
                  -__builtin_inff(), __builtin_nanf(""), __builtin_nansf("")})
    cases.push_back({Op::kFromFloat, bits(f), {}});
  for (double d : {0.0, -0.0, 4.9e-324, -2.2250738585072009e-308, 1.7976931348623157e308, 0.1,
                   __builtin_inf(), __builtin_nan("0x12345"), __builtin_nans("1")})
    cases.push_back({Op::kFromDouble, bits(d), {}});
  for (std::int64_t i : {0ll, 1ll, -1ll, 2147483647ll, -2147483648ll, 9223372036854775807ll,
                         -9223372036854775807ll - 1, 123456789012345678ll}) {
    cases.push_back({Op::kFromInt64, bits(i), {}});
    cases.push_back({Op::kFromInt32, {0, static_cast<std::uint32_t>(i)}, {}});
    cases.push_back({Op::kFromUint32, {0, static_cast<std::uint32_t>(i)}, {}});
  }
  return cases;
}

std::vector<Arguments> randomCases(std::uint64_t seed, int perOp) {
  Random r{seed};
  std::vector<Arguments> cases;
  for (int o = 0; o < static_cast<int>(Op::kCount); ++o) {
    const Op op = static_cast<Op>(o);
    for (int i = 0; i < perOp; ++i) {
      Arguments c{op, {}, {}};
      if (op == Op::kFromFloat)
        c.a = {0, r.next() & 0xFFFFFFFFu};
      else if (op == Op::kFromDouble || op == Op::kFromInt64)
        c.a = {0, r.next()};
      else if (op == Op::kFromInt32 || op == Op::kFromUint32)
        c.a = {0, r.next() & 0xFFFFFFFFu};
      else
        c.a = randomFor(op, r, {}, false);
      if (opArity(op) == 2) c.b = randomFor(op, r, c.a, true);
      cases.push_back(c);
    }
  }
  return cases;
}

std::vector<Arguments> recordedCases(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read recorded arguments " + path);
  std::vector<Arguments> cases;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    // A recorded line is a table line without its result: give it a dummy one to parse it.
    Case c;
    if (!parseCase(line + " = 0", c) && !parseCase(line + " = 0000:0000000000000000", c))
      throw std::runtime_error(path + ":" + std::to_string(number) + ": not a recorded argument: " + line);
    cases.push_back({c.op, c.a, c.b});
  }
  return cases;
}

}  // namespace marovel::xtables
