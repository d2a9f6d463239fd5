// table.cpp: the table line format, and SoftExtended's side of every operation.
#include "table.hpp"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace marovel::xtables {

namespace {

using core::SoftExtended;

// How a value is written: an extended value, or the bits of a narrower type.
enum class Kind { kExtended, kFloat, kDouble, kInt32, kInt64, kUint32, kBool };

// One row per operation, reached by the Op's numeric value: the name is the first word of a table
// line, the arity says whether a second argument is written and read, the two Kinds choose the
// text form of the arguments and of the result, and exact separates the IEEE operations from the
// elementary functions for opIsExact.
struct OpInfo {
  const char* name;
  int arity;
  Kind argument;
  Kind result;
  bool exact;
};

// Rows must follow Op's declaration order, since info indexes this array by the enum's value.
constexpr OpInfo kOps[] = {
    {"add", 2, Kind::kExtended, Kind::kExtended, true},
    {"sub", 2, Kind::kExtended, Kind::kExtended, true},
    {"mul", 2, Kind::kExtended, Kind::kExtended, true},
    {"div", 2, Kind::kExtended, Kind::kExtended, true},
    {"sqrt", 1, Kind::kExtended, Kind::kExtended, true},
    {"neg", 1, Kind::kExtended, Kind::kExtended, true},
    {"less", 2, Kind::kExtended, Kind::kBool, true},
    {"equal", 2, Kind::kExtended, Kind::kBool, true},
    {"from_float", 1, Kind::kFloat, Kind::kExtended, true},
    {"from_double", 1, Kind::kDouble, Kind::kExtended, true},
    {"from_int32", 1, Kind::kInt32, Kind::kExtended, true},
    {"from_int64", 1, Kind::kInt64, Kind::kExtended, true},
    {"from_uint32", 1, Kind::kUint32, Kind::kExtended, true},
    {"to_float", 1, Kind::kExtended, Kind::kFloat, true},
    {"to_double", 1, Kind::kExtended, Kind::kDouble, true},
    {"to_int32", 1, Kind::kExtended, Kind::kInt32, true},
    {"to_int64", 1, Kind::kExtended, Kind::kInt64, true},
    {"to_uint32", 1, Kind::kExtended, Kind::kUint32, true},
    {"fabs", 1, Kind::kExtended, Kind::kExtended, true},
    {"fmod", 2, Kind::kExtended, Kind::kExtended, true},
    {"floor", 1, Kind::kExtended, Kind::kExtended, true},
    {"trunc", 1, Kind::kExtended, Kind::kExtended, true},
    {"lround", 1, Kind::kExtended, Kind::kInt64, true},
    {"sin", 1, Kind::kExtended, Kind::kExtended, false},
    {"cos", 1, Kind::kExtended, Kind::kExtended, false},
    {"tan", 1, Kind::kExtended, Kind::kExtended, false},
    {"asin", 1, Kind::kExtended, Kind::kExtended, false},
    {"atan2", 2, Kind::kExtended, Kind::kExtended, false},
};
// Catches a row added or removed without the matching change to Op; it cannot see two rows
// swapped.
static_assert(sizeof kOps / sizeof kOps[0] == static_cast<int>(Op::kCount));

// Precondition: op is below Op::kCount, because nothing here checks the index.
const OpInfo& info(Op op) { return kOps[static_cast<int>(op)]; }

// An extended value becomes four hex digits of sign and exponent, a colon, then sixteen of
// significand, at most 21 characters; narrower kinds are zero-padded to their width, and a bool is
// written bare as 0 or 1.
std::string formatValue(Kind kind, const Value& v) {
  char text[32];
  switch (kind) {
    case Kind::kExtended:
      std::snprintf(text, sizeof text, "%04x:%016" PRIx64, v.signExponent, v.significand);
      break;
    case Kind::kFloat:
    case Kind::kInt32:
    case Kind::kUint32:
      // The mask writes only the low 32 bits. A 32-bit value held sign-extended in the 64-bit
      // field therefore still prints as 8 digits: -1 gives ffffffff.
      std::snprintf(text, sizeof text, "%08" PRIx64, v.significand & 0xFFFFFFFFu);
      break;
    case Kind::kDouble:
    case Kind::kInt64:
      std::snprintf(text, sizeof text, "%016" PRIx64, v.significand);
      break;
    case Kind::kBool:
      std::snprintf(text, sizeof text, "%" PRIx64, v.significand);
      break;
  }
  return text;
}

// Accepts 1 to maxDigits hex digits in either case. With at most 16 digits the result always fits
// in 64 bits, so no overflow check is needed. For example, "1f" gives 31.
bool parseHex(const std::string& text, std::size_t maxDigits, std::uint64_t& out) {
  if (text.empty() || text.size() > maxDigits) return false;
  out = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    // Each digit moves the earlier ones up one nibble; the length limit means nothing is shifted
    // out.
    out = out << 4 | static_cast<std::uint64_t>(d);
  }
  return true;
}

// v is cleared first so narrow kinds leave signExponent at 0, the same layout that the result
// producers give, which keeps comparisons of whole Values meaningful. Shorter, unpadded text is
// accepted too.
bool parseValue(Kind kind, const std::string& text, Value& v) {
  v = {};
  if (kind != Kind::kExtended)
    return parseHex(text, kind == Kind::kDouble || kind == Kind::kInt64 ? 16 : 8, v.significand);
  const std::size_t colon = text.find(':');
  std::uint64_t se;
  if (colon == std::string::npos || !parseHex(text.substr(0, colon), 4, se) ||
      !parseHex(text.substr(colon + 1), 16, v.significand))
    return false;
  // At most four digits were read, so the narrowing loses nothing.
  v.signExponent = static_cast<std::uint16_t>(se);
  return true;
}

// Copies the object representation of x into an unsigned integer of the same size. The result sits
// in significand with signExponent 0, the layout used for every narrow kind.
template <typename T, typename Bits>
Value bitsOf(T x) {
  Bits bits;
  static_assert(sizeof bits == sizeof x);
  std::memcpy(&bits, &x, sizeof bits);
  return {0, static_cast<std::uint64_t>(bits)};
}

// Only the low sizeof(Bits) bytes of significand are kept before they are reinterpreted as T;
// higher bits are ignored.
template <typename T, typename Bits>
T fromBits(const Value& v) {
  const auto bits = static_cast<Bits>(v.significand);
  T x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

}  // namespace

const char* opName(Op op) { return info(op).name; }
int opArity(Op op) { return info(op).arity; }
bool opIsExact(Op op) { return info(op).exact; }

// Linear search; Op::kCount is the not-found answer, which parseCase rejects.
Op opNamed(const std::string& name) {
  for (int i = 0; i < static_cast<int>(Op::kCount); ++i)
    if (name == kOps[i].name) return static_cast<Op>(i);
  return Op::kCount;
}

core::SoftExtended extendedOf(const Value& v) {
  return SoftExtended::fromBits(v.signExponent, v.significand);
}
Value valueOf(core::SoftExtended x) { return {x.signExponent(), x.significand()}; }

// 1 + 1, for example, is written "add 3fff:8000000000000000 3fff:8000000000000000 =
// 4000:8000000000000000". Unary operations write no second argument.
std::string formatCase(const Case& c) {
  const OpInfo& i = info(c.op);
  std::string line = i.name;
  line += ' ';
  line += formatValue(i.argument, c.a);
  if (i.arity == 2) {
    line += ' ';
    line += formatValue(i.argument, c.b);
  }
  line += " = ";
  line += formatValue(i.result, c.result);
  return line;
}

// Splits on whitespace and rejects an unknown name, a missing field, a separator other than "=",
// or any trailing token. c.op may already be set when it fails.
bool parseCase(const std::string& line, Case& c) {
  std::istringstream in(line);
  std::string name, a, b, equals, result;
  if (!(in >> name)) return false;
  c.op = opNamed(name);
  if (c.op == Op::kCount) return false;
  const OpInfo& i = info(c.op);
  if (!(in >> a)) return false;
  if (i.arity == 2 && !(in >> b)) return false;
  if (!(in >> equals >> result) || equals != "=") return false;
  std::string extra;
  if (in >> extra) return false;
  // Unary operations read no b, so it is zeroed; otherwise softResult would see a stale second
  // argument.
  c.b = {};
  return parseValue(i.argument, a, c.a) && (i.arity == 1 || parseValue(i.argument, b, c.b)) &&
         parseValue(i.result, result, c.result);
}

// Gives SoftExtended's answer in the same layout that a table line holds. Comparisons give 1 or 0
// in significand, and conversions from narrow kinds take their input from the low bits of
// significand.
Value softResult(Op op, const Value& av, const Value& bv) {
  const SoftExtended a = extendedOf(av), b = extendedOf(bv);
  switch (op) {
    case Op::kAdd:
      return valueOf(a + b);
    case Op::kSub:
      return valueOf(a - b);
    case Op::kMul:
      return valueOf(a * b);
    case Op::kDiv:
      return valueOf(a / b);
    case Op::kSqrt:
      return valueOf(sqrt(a));
    case Op::kNeg:
      return valueOf(-a);
    case Op::kLess:
      return {0, a < b ? 1u : 0u};
    case Op::kEqual:
      return {0, a == b ? 1u : 0u};
    case Op::kFromFloat:
      return valueOf(SoftExtended(fromBits<float, std::uint32_t>(av)));
    case Op::kFromDouble:
      return valueOf(SoftExtended(fromBits<double, std::uint64_t>(av)));
    case Op::kFromInt32:
      return valueOf(SoftExtended(static_cast<std::int32_t>(av.significand)));
    case Op::kFromInt64:
      return valueOf(SoftExtended(static_cast<std::int64_t>(av.significand)));
    case Op::kFromUint32:
      return valueOf(SoftExtended(static_cast<std::uint32_t>(av.significand)));
    case Op::kToFloat:
      return bitsOf<float, std::uint32_t>(static_cast<float>(a));
    case Op::kToDouble:
      return bitsOf<double, std::uint64_t>(static_cast<double>(a));
    case Op::kToInt32:
      // Going through uint32 first keeps a negative result from sign-extending into the upper
      // bits: -1 stores as 0x00000000ffffffff, matching the 8-digit form.
      return {0, static_cast<std::uint32_t>(static_cast<std::int32_t>(a))};
    case Op::kToInt64:
      return {0, static_cast<std::uint64_t>(static_cast<std::int64_t>(a))};
    case Op::kToUint32:
      return {0, static_cast<std::uint32_t>(a)};
    case Op::kFabs:
      return valueOf(fabs(a));
    case Op::kFmod:
      return valueOf(fmod(a, b));
    case Op::kFloor:
      return valueOf(floor(a));
    case Op::kTrunc:
      return valueOf(trunc(a));
    case Op::kLround:
      // The 64-bit two's-complement pattern is kept as is and is written as 16 digits.
      return {0, static_cast<std::uint64_t>(lround(a))};
    case Op::kSin:
      return valueOf(sin(a));
    case Op::kCos:
      return valueOf(cos(a));
    case Op::kTan:
      return valueOf(tan(a));
    case Op::kAsin:
      return valueOf(asin(a));
    case Op::kAtan2:
      return valueOf(atan2(a, b));
    case Op::kCount:
      break;
  }
  // Op::kCount, or any value outside the enum, yields an empty Value.
  return {};
}

}  // namespace marovel::xtables
