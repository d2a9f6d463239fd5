// dataset.hpp: the whole default data set, member by member, in the order the archive holds it.
#pragma once

#include <string_view>
#include <vector>

#include "pack.hpp"
#include "timing.hpp"

namespace marovel::forge {

struct DataSet {
  std::vector<Member> members;
  ScrollPlan plan;

  // The member called name, or nullptr.
  const Member* find(std::string_view name) const;
};

// Generates every member (images, meshes, key files, status animation, soundtrack).
DataSet forgeDataSet();

// Names of the members whose size the layouts fix, with that size.
struct FixedSize {
  const char* name;
  std::size_t bytes;
};
const std::vector<FixedSize>& fixedSizes();

}  // namespace marovel::forge
