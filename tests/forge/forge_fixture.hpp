// forge_fixture.hpp: the data set the build forged (build/data/marovel.yip), read through the
// archive layer, and a set generated in this process for the checks that need one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.hpp"
#include "dataset.hpp"
#include "test_paths.hpp"

namespace marovel::forge::testing {

// Path of the archive the build wrote.
inline std::string builtArchivePath() { return std::string(MAROVEL_BINARY_DIR) + "/data/marovel.yip"; }

// The archive layer with the built archive mounted (one per test program).
inline archive::ArchiveSystem& builtArchive() {
  static archive::ArchiveSystem* system = [] {
    auto* s = new archive::ArchiveSystem;
    archive::mountArchive(*s, builtArchivePath(), 0);
    return s;
  }();
  return *system;
}

// A member of the built archive, read whole through the archive layer.
inline std::vector<std::uint8_t> builtMember(std::string_view name) {
  archive::WholeFile file = archive::loadWholeFile(builtArchive(), name);
  return file.complete() ? std::move(file.bytes) : std::vector<std::uint8_t>{};
}

// A data set generated in this process (once per test program).
inline const DataSet& generatedSet() {
  static const DataSet* set = new DataSet(forgeDataSet());
  return *set;
}

}  // namespace marovel::forge::testing
