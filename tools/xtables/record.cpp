// record.cpp: the scenes' arguments, recorded at core::extmath:: through its recorder during a
// verify run of the whole timeline.
#include "record.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <system_error>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "app/frame_rate.hpp"
#include "app/frame_verify.hpp"
#include "core/extended.hpp"
#include "table.hpp"

namespace marovel::xtables {

namespace {

using core::SoftExtended;
using core::extmath::Function;

constexpr int kFunctions = static_cast<int>(Function::kAtan2) + 1;
// NOTE: in the order of core::extmath::Function.
constexpr Op kOpOf[kFunctions] = {Op::kSin, Op::kCos, Op::kTan, Op::kAsin, Op::kAtan2};

struct Call {
  Function function;
  Value a, b;
  friend bool operator==(const Call&, const Call&) = default;
  friend bool operator<(const Call& x, const Call& y) {
    const auto key = [](const Call& c) {
      return std::tuple(c.function, c.a.signExponent, c.a.significand, c.b.signExponent, c.b.significand);
    };
    return key(x) < key(y);
  }
};

struct CallHash {
  std::size_t operator()(const Call& c) const {
    std::uint64_t h = static_cast<std::uint64_t>(c.function);
    for (const std::uint64_t part :
         {std::uint64_t{c.a.signExponent}, c.a.significand, std::uint64_t{c.b.signExponent}, c.b.significand})
      h = (h ^ part) * 0x100000001B3ull;  // FNV-1a's prime over whole words
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// What one run has seen: every distinct call, and how many calls each function had.
struct Recording {
  std::unordered_set<Call, CallHash> calls;
  std::array<std::uint64_t, kFunctions> counts{};
};

// The recorder takes no context, so the run's recording is reached through this; the frame path
// runs on one thread, so nothing else touches it during the run.
Recording* gRecording = nullptr;

void recordCall(Function function, SoftExtended a, SoftExtended b) {
  ++gRecording->counts[static_cast<int>(function)];
  gRecording->calls.insert({function, valueOf(a), valueOf(b)});
}

// A recorded line: the table line of the call without its " = result".
std::string lineOf(const Call& c) {
  const std::string line = formatCase({kOpOf[static_cast<int>(c.function)], c.a, c.b, {}});
  return line.substr(0, line.find(" = "));
}

}  // namespace

int recordSceneArguments(const std::string& out, const std::string& dataDir, const std::string& fps,
                         std::ostream& log) {
  const std::optional<app::FrameRate> rate = app::parseFrameRate(fps);
  if (!rate) {
    std::fprintf(stderr, "xtables: --fps %s: %s\n", fps.c_str(), app::kFrameRateRule);
    return 2;
  }
  // Opened before the run (which changes into the data directory), so a place that cannot be
  // written fails at once and a relative name means the caller's folder.
  std::ofstream file(out);
  if (!file) {
    std::fprintf(stderr, "xtables: cannot write %s\n", out.c_str());
    return 1;
  }
  if (!dataDir.empty()) {
    std::error_code error;
    std::filesystem::current_path(dataDir, error);
    if (error) {
      std::fprintf(stderr, "xtables: cannot use the data directory %s: %s\n", dataDir.c_str(),
                   error.message().c_str());
      return 1;
    }
  }

  Recording recording;
  gRecording = &recording;
  core::extmath::setRecorder(recordCall);
  std::uint64_t frames = 0;
  const int code = app::runFrameVerify(
      {*rate, -1, -1}, [](std::uint64_t, const core::FrameBuffer&, std::uint32_t) {}, &frames);
  core::extmath::setRecorder(nullptr);
  gRecording = nullptr;
  if (code != 0) return code;

  std::vector<Call> calls(recording.calls.begin(), recording.calls.end());
  std::sort(calls.begin(), calls.end());
  std::array<std::uint64_t, kFunctions> distinct{};
  for (const Call& c : calls) ++distinct[static_cast<int>(c.function)];

  file << "# core::extmath:: arguments of the whole timeline, " << frames << " frames at " << fps
       << " fps: calls and distinct arguments per function\n";
  for (int f = 0; f < kFunctions; ++f)
    file << "# " << opName(kOpOf[f]) << " " << recording.counts[f] << " " << distinct[f] << "\n";
  for (const Call& c : calls) file << lineOf(c) << "\n";
  file.close();
  if (!file) {
    std::fprintf(stderr, "xtables: cannot write %s\n", out.c_str());
    return 1;
  }

  log << "xtables: " << frames << " frames at " << fps << " fps; calls and distinct arguments:\n";
  for (int f = 0; f < kFunctions; ++f) {
    char line[80];
    std::snprintf(line, sizeof line, "  %-6s %12llu %9llu\n", opName(kOpOf[f]),
                  static_cast<unsigned long long>(recording.counts[f]),
                  static_cast<unsigned long long>(distinct[f]));
    log << line;
  }
  log << "xtables: " << calls.size() << " distinct arguments written to " << out << "\n";
  return 0;
}

}  // namespace marovel::xtables
