// check.hpp: a table held against SoftExtended, with the count of cases and of differing results
// per operation, and the differing lines. Every line must match: the exact operations by IEEE's
// rules, the elementary functions because both sides are correctly rounded.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "table.hpp"

namespace marovel::xtables {

struct CheckReport {
  std::array<long, static_cast<int>(Op::kCount)> cases{};
  std::array<long, static_cast<int>(Op::kCount)> differing{};
  // "<table line> soft <SoftExtended's result>" for every differing case
  std::vector<std::string> differences;
  // true when every case matched
  bool allMatch() const;
};

// Reads a table and checks every line. Throws std::runtime_error naming the file and line number
// when the table cannot be read or a line is malformed.
CheckReport checkTable(const std::string& path);
void checkCase(const Case& c, CheckReport& report);

// The per-operation counts as a small text table.
void printSummary(const CheckReport& report, std::ostream& out);

}  // namespace marovel::xtables
