// tables.hpp: the two 256x256 multiplication tables that replace per-pixel scaling.
// ShadeTable[i][j] = (i * j) / 255 scales a byte j by an intensity i (glow, flares, compositing);
// MulTable[i][j] = (i * j) >> 8 serves the sprite blitter. Both are plain records filled once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace marovel::core {

inline constexpr std::size_t kTableSide = 256;
inline constexpr std::size_t kTableEntries = kTableSide * kTableSide;  // 65,536

// Entry [i][j] at index i * 256 + j holds (i * j) div 255.
struct ShadeTable {
  std::uint8_t entries[kTableEntries];

  std::uint8_t at(std::uint32_t i, std::uint32_t j) const { return entries[i * kTableSide + j]; }
};

// Entry [i][j] at index i * 256 + j holds (i * j) >> 8.
struct MulTable {
  std::uint32_t entries[kTableEntries];

  std::uint32_t at(std::uint32_t i, std::uint32_t j) const { return entries[i * kTableSide + j]; }
};

// Fills every entry of a ShadeTable (the owner allocates it, during loading).
void buildShadeTable(ShadeTable& table);

// Fills every entry of a MulTable.
void buildMulTable(MulTable& table);

// The program's one MulTable, filled on first use (the static initialisation of the sprite unit).
const MulTable& sharedMulTable();

// The program's one ShadeTable, filled on first use; the loading sequence calls it at its step 2 so
// the work happens there.
const ShadeTable& sharedShadeTable();

}  // namespace marovel::core
