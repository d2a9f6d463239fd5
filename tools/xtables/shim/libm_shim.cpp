// libm_shim.cpp: an LD_PRELOAD library that stands between the program and the C library's
// long double functions (sinl, cosl, tanl, asinl, atan2l, sincosl, fmodl, floorl, truncl,
// lroundl), to see them from outside the frame path without touching it.
// MAROVEL_LIBM_SHIM selects what it does:
//   record:FILE  every distinct argument is written to FILE at exit (one line per call site kind:
//                "sin 3ffe:c90fdaa22168c235"), for xtables to turn into a table;
//   soft         the results come from SoftExtended instead of the library;
//   compare      the library's results are returned, and at exit the counts of calls (and of
//                distinct arguments) where SoftExtended differs are printed to stderr.
// Unset, it passes every call through.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

#include "core/extended.hpp"
#include "core/extended_native.hpp"

namespace {

using marovel::core::nativeFromSoft;
using marovel::core::SoftExtended;
using marovel::core::softFromNative;

enum Function { kSin, kCos, kTan, kAsin, kAtan2, kFmod, kFloor, kTrunc, kLround, kFunctionCount };
const char* const kNames[kFunctionCount] = {"sin",  "cos",   "tan",   "asin",  "atan2",
                                            "fmod", "floor", "trunc", "lround"};

enum class Mode { kPass, kRecord, kSoft, kCompare };

bool sameBits(long double a, long double b) {
  const SoftExtended x = softFromNative(a), y = softFromNative(b);
  return x.significand() == y.significand() && x.signExponent() == y.signExponent();
}

using Key = std::tuple<int, std::uint16_t, std::uint64_t, std::uint16_t, std::uint64_t>;

struct Shim {
  Mode mode = Mode::kPass;
  std::string recordPath;
  std::mutex lock;
  std::set<Key> arguments;          // record: distinct arguments; compare: distinct differing ones
  long calls[kFunctionCount] = {};  // compare
  long differing[kFunctionCount] = {};

  Shim() {
    const char* setting = std::getenv("MAROVEL_LIBM_SHIM");
    if (setting == nullptr) return;
    if (std::strncmp(setting, "record:", 7) == 0) {
      mode = Mode::kRecord;
      recordPath = setting + 7;
    } else if (std::strcmp(setting, "soft") == 0) {
      mode = Mode::kSoft;
    } else if (std::strcmp(setting, "compare") == 0) {
      mode = Mode::kCompare;
    } else {
      std::fprintf(stderr, "libm shim: unknown MAROVEL_LIBM_SHIM \"%s\"\n", setting);
      std::exit(2);
    }
  }

  ~Shim() {
    if (mode == Mode::kRecord) {
      std::FILE* out = std::fopen(recordPath.c_str(), "w");
      if (out == nullptr) {
        std::fprintf(stderr, "libm shim: cannot write %s\n", recordPath.c_str());
        return;
      }
      for (const auto& [f, e1, m1, e2, m2] : arguments) {
        std::fprintf(out, "%s %04x:%016llx", kNames[f], e1, static_cast<unsigned long long>(m1));
        if (f == kAtan2 || f == kFmod)
          std::fprintf(out, " %04x:%016llx", e2, static_cast<unsigned long long>(m2));
        std::fprintf(out, "\n");
      }
      std::fclose(out);
    }
    if (mode == Mode::kCompare) {
      std::fprintf(stderr, "libm shim: function calls differing (distinct arguments differing)\n");
      for (int f = 0; f < kFunctionCount; ++f) {
        long distinct = 0;
        for (const Key& k : arguments) distinct += std::get<0>(k) == f;
        std::fprintf(stderr, "  %-6s %12ld %10ld (%ld)\n", kNames[f], calls[f], differing[f], distinct);
      }
    }
  }

  void note(Function f, long double a, long double b, bool differs) {
    const SoftExtended sa = softFromNative(a), sb = softFromNative(b);
    const Key key{f, sa.signExponent(), sa.significand(), sb.signExponent(), sb.significand()};
    std::lock_guard<std::mutex> guard(lock);
    if (mode == Mode::kRecord) arguments.insert(key);
    if (mode == Mode::kCompare) {
      ++calls[f];
      if (differs) {
        ++differing[f];
        arguments.insert(key);
      }
    }
  }
};

Shim& shim() {
  static Shim s;
  return s;
}

template <typename Fn>
Fn real(const char* name) {
  void* p = dlsym(RTLD_NEXT, name);
  if (p == nullptr) {
    std::fprintf(stderr, "libm shim: no %s in the C library\n", name);
    std::abort();
  }
  return reinterpret_cast<Fn>(p);
}

using Unary = long double (*)(long double);
using Binary = long double (*)(long double, long double);

// One long double function: the library's result, or the software one, as the mode says.
long double unary(Function f, const char* name, long double x, SoftExtended (*software)(SoftExtended)) {
  static Unary table[kFunctionCount] = {};
  if (table[f] == nullptr) table[f] = real<Unary>(name);
  Shim& s = shim();
  if (s.mode == Mode::kSoft) return nativeFromSoft(software(softFromNative(x)));
  const long double r = table[f](x);
  if (s.mode != Mode::kPass)
    s.note(f, x, 0, s.mode == Mode::kCompare && !sameBits(r, nativeFromSoft(software(softFromNative(x)))));
  return r;
}

long double binary(Function f, const char* name, long double x, long double y,
                   SoftExtended (*software)(SoftExtended, SoftExtended)) {
  static Binary table[kFunctionCount] = {};
  if (table[f] == nullptr) table[f] = real<Binary>(name);
  Shim& s = shim();
  if (s.mode == Mode::kSoft) return nativeFromSoft(software(softFromNative(x), softFromNative(y)));
  const long double r = table[f](x, y);
  if (s.mode != Mode::kPass)
    s.note(f, x, y,
           s.mode == Mode::kCompare &&
               !sameBits(r, nativeFromSoft(software(softFromNative(x), softFromNative(y)))));
  return r;
}

SoftExtended softSin(SoftExtended x) { return sin(x); }
SoftExtended softCos(SoftExtended x) { return cos(x); }
SoftExtended softTan(SoftExtended x) { return tan(x); }
SoftExtended softAsin(SoftExtended x) { return asin(x); }
SoftExtended softFloor(SoftExtended x) { return floor(x); }
SoftExtended softTrunc(SoftExtended x) { return trunc(x); }
SoftExtended softAtan2(SoftExtended y, SoftExtended x) { return atan2(y, x); }
SoftExtended softFmod(SoftExtended x, SoftExtended y) { return fmod(x, y); }

}  // namespace

extern "C" {

long double sinl(long double x) { return unary(kSin, "sinl", x, softSin); }
long double cosl(long double x) { return unary(kCos, "cosl", x, softCos); }
long double tanl(long double x) { return unary(kTan, "tanl", x, softTan); }
long double asinl(long double x) { return unary(kAsin, "asinl", x, softAsin); }
long double floorl(long double x) { return unary(kFloor, "floorl", x, softFloor); }
long double truncl(long double x) { return unary(kTrunc, "truncl", x, softTrunc); }
long double atan2l(long double y, long double x) { return binary(kAtan2, "atan2l", y, x, softAtan2); }
long double fmodl(long double x, long double y) { return binary(kFmod, "fmodl", x, y, softFmod); }

// The compiler pairs sin and cos of one argument into a single sincosl call.
void sincosl(long double x, long double* s, long double* c) {
  *s = sinl(x);
  *c = cosl(x);
}

long lroundl(long double x) {
  static auto library = real<long (*)(long double)>("lroundl");
  Shim& s = shim();
  if (s.mode == Mode::kSoft) return lround(softFromNative(x));
  const long r = library(x);
  if (s.mode != Mode::kPass)
    s.note(kLround, x, 0, s.mode == Mode::kCompare && r != lround(softFromNative(x)));
  return r;
}

}  // extern "C"
