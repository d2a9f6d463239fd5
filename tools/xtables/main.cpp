// xtables: writes the tables that hold SoftExtended to the native long double, and checks them.
//   xtables record FILE [--data DIR] [--fps F]
//       every distinct argument the scenes pass to core::extmath::'s elementary functions over
//       the whole timeline, run under the capture rules at F frames a second (default 10) from
//       the data in DIR (default: the working directory);
//   xtables write TABLE [--random N] [--seed S] [--recorded FILE]...
//       awkward cases, N random cases per operation (default 20000) and the recorded scene
//       arguments, each with the native result (hardware long double, and our elementary
//       functions in their long double form);
//   xtables check TABLE [--differences FILE]
//       every case against SoftExtended: the counts per operation, and the differing cases
//       (to FILE, or the first 50 to stdout). Fails when any case differs.
// The browser's xtables (scripts/extended-tables-wasm.sh) is built without the program, with
// MAROVEL_XTABLES_CHECK_ONLY: it only checks.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "cases.hpp"
#include "check.hpp"
#include "native.hpp"
#if !defined(MAROVEL_XTABLES_CHECK_ONLY)
#include "record.hpp"
#endif

namespace {

using namespace marovel::xtables;

int usage() {
  std::cerr << "usage: xtables record FILE [--data DIR] [--fps F]\n"
               "       xtables write TABLE [--random N] [--seed S] [--recorded FILE]...\n"
               "       xtables check TABLE [--differences FILE]\n";
  return 2;
}

int write(const std::string& path, int perOp, std::uint64_t seed, const std::vector<std::string>& recorded) {
  if (!haveNativeExtended()) {
    std::cerr << "xtables: this build has no x87 long double to write a table from\n";
    return 1;
  }
  std::vector<Arguments> all = awkwardCases();
  const std::vector<Arguments> random = randomCases(seed, perOp);
  all.insert(all.end(), random.begin(), random.end());
  for (const std::string& file : recorded) {
    const std::vector<Arguments> r = recordedCases(file);
    all.insert(all.end(), r.begin(), r.end());
  }
  std::ofstream out(path);
  if (!out) {
    std::cerr << "xtables: cannot write " << path << "\n";
    return 1;
  }
  for (const Arguments& a : all) out << formatCase({a.op, a.a, a.b, nativeResult(a.op, a.a, a.b)}) << "\n";
  out.close();
  if (!out) {
    std::cerr << "xtables: cannot write " << path << "\n";
    return 1;
  }
  std::cout << "xtables: " << all.size() << " cases written to " << path << "\n";
  return 0;
}

int check(const std::string& path, const std::string& differencesPath) {
  const CheckReport report = checkTable(path);
  printSummary(report, std::cout);
  if (!differencesPath.empty()) {
    std::ofstream out(differencesPath);
    for (const std::string& d : report.differences) out << d << "\n";
    if (!out) {
      std::cerr << "xtables: cannot write " << differencesPath << "\n";
      return 1;
    }
  } else {
    for (std::size_t i = 0; i < report.differences.size() && i < 50; ++i)
      std::cout << report.differences[i] << "\n";
  }
  if (!report.allMatch()) {
    std::cout << "xtables: " << report.differences.size() << " cases differ\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string command = argv[1], path = argv[2];
  int perOp = 20000;
  std::uint64_t seed = 1;
  std::vector<std::string> recorded;
  std::string differences, dataDir, fps = "10";
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (option == "--random" && command == "write")
      perOp = std::atoi(value.c_str());
    else if (option == "--seed" && command == "write")
      seed = std::strtoull(value.c_str(), nullptr, 0);
    else if (option == "--recorded" && command == "write")
      recorded.push_back(value);
    else if (option == "--differences" && command == "check")
      differences = value;
    else if (option == "--data" && command == "record")
      dataDir = value;
    else if (option == "--fps" && command == "record")
      fps = value;
    else
      return usage();
  }
  try {
    if (command == "write") return write(path, perOp, seed, recorded);
    if (command == "check") return check(path, differences);
    if (command == "record") {
#if defined(MAROVEL_XTABLES_CHECK_ONLY)
      std::cerr << "xtables: this build only checks tables; record with the native one\n";
      return 1;
#else
      return recordSceneArguments(path, dataDir, fps, std::cout);
#endif
    }
  } catch (const std::exception& e) {
    std::cerr << "xtables: " << e.what() << "\n";
    return 1;
  }
  return usage();
}
