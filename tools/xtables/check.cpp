// check.cpp: holding a table against SoftExtended.
#include "check.hpp"

#include <cstdio>
#include <fstream>
#include <ostream>
#include <stdexcept>

namespace marovel::xtables {

bool CheckReport::allMatch() const { return differences.empty(); }

// Counts the case under its operation, recomputes its result with softResult on the same
// arguments, and records the table line only when the two results differ.
void checkCase(const Case& c, CheckReport& report) {
  const int o = static_cast<int>(c.op);
  ++report.cases[o];
  Case soft = c;
  soft.result = softResult(c.op, c.a, c.b);
  if (soft.result == c.result) return;
  ++report.differing[o];
  const std::string mine = formatCase(soft);
  // The last space-separated field of the formatted soft case is its result, so each difference
  // reads as the table line followed by " soft " and SoftExtended's result.
  report.differences.push_back(formatCase(c) + " soft " + mine.substr(mine.rfind(' ') + 1));
}

CheckReport checkTable(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read table " + path);
  CheckReport report;
  std::string line;
  long number = 0;
  // Blank and '#' lines are skipped but still counted, so an error names the file's own line
  // number.
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    Case c;
    if (!parseCase(line, c))
      throw std::runtime_error(path + ":" + std::to_string(number) + ": not a table line: " + line);
    checkCase(c, report);
  }
  return report;
}

void printSummary(const CheckReport& report, std::ostream& out) {
  out << "operation     cases   differing\n";
  for (int o = 0; o < static_cast<int>(Op::kCount); ++o) {
    // Operations the table has no lines for are left out of the summary.
    if (report.cases[o] == 0) continue;
    char line[80];
    std::snprintf(line, sizeof line, "%-11s %9ld %9ld%s\n", opName(static_cast<Op>(o)), report.cases[o],
                  report.differing[o], opIsExact(static_cast<Op>(o)) ? "" : "  (correctly rounded)");
    out << line;
  }
}

}  // namespace marovel::xtables
