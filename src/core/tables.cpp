// tables.cpp: fills the ShadeTable and the MulTable.
#include "core/tables.hpp"

#include <memory>

namespace marovel::core {

// The division truncates, so i = 255 gives j itself, and i = 128 with j = 255 gives 32640 / 255 =
// 128.
void buildShadeTable(ShadeTable& table) {
  for (std::uint32_t i = 0; i < kTableSide; ++i)
    for (std::uint32_t j = 0; j < kTableSide; ++j)
      table.entries[i * kTableSide + j] = static_cast<std::uint8_t>((i * j) / 255u);
}

// The shift divides by 256 rather than 255, so even i = j = 255 gives 65025 >> 8 = 254.
void buildMulTable(MulTable& table) {
  for (std::uint32_t i = 0; i < kTableSide; ++i)
    for (std::uint32_t j = 0; j < kTableSide; ++j) table.entries[i * kTableSide + j] = (i * j) >> 8;
}

const MulTable& sharedMulTable() {
  // The lambda runs once, on the first call, to fill the static table; every later call returns
  // that same table.
  static const std::unique_ptr<MulTable> table = [] {
    auto t = std::make_unique<MulTable>();
    buildMulTable(*t);
    return t;
  }();
  return *table;
}

const ShadeTable& sharedShadeTable() {
  static const std::unique_ptr<ShadeTable> table = [] {
    auto t = std::make_unique<ShadeTable>();
    buildShadeTable(*t);
    return t;
  }();
  return *table;
}

}  // namespace marovel::core
