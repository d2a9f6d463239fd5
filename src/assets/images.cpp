// images.cpp: image layouts, the zero-padded block a short file gives, the held bytes of one, and the sphere
// warp maps.
#include "assets/images.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "archive/archive.hpp"
#include "core/extended.hpp"

namespace marovel::assets {

const ImageSpec* findImageSpec(std::string_view fileName) {
  for (const ImageSpec& spec : kImageTable)
    if (fileName == spec.fileName) return &spec;
  return nullptr;
}

namespace {

void warnShort(std::string_view fileName, std::size_t expected, std::size_t found) {
  std::fprintf(stderr, "marovel: \"%.*s\" is short: expected %zu bytes, found %zu; the rest is zero\n",
               static_cast<int>(fileName.size()), fileName.data(), expected, found);
}

}  // namespace

std::vector<std::uint8_t> padBlock(std::span<const std::uint8_t> found, std::string_view fileName,
                                   std::size_t offset, std::size_t layoutBytes) {
  std::vector<std::uint8_t> block(layoutBytes, 0);
  const std::size_t available = found.size() > offset ? found.size() - offset : 0;
  const std::size_t taken = std::min(available, layoutBytes);
  if (taken != 0) std::memcpy(block.data(), found.data() + offset, taken);
  if (taken < layoutBytes) warnShort(fileName, offset + layoutBytes, found.size());
  return block;
}

std::vector<std::uint8_t> loadPadded(archive::ArchiveSystem& system, std::string_view name,
                                     std::size_t layoutBytes, std::size_t offset) {
  const archive::WholeFile file = archive::loadWholeFile(system, name);
  return padBlock(file.bytes, name, offset, layoutBytes);
}

std::vector<std::uint8_t> loadHeld(archive::ArchiveSystem& system, std::string_view name,
                                   std::size_t layoutBytes) {
  archive::WholeFile file = archive::loadWholeFile(system, name);
  if (file.bytes.size() < layoutBytes)
    warnShort(name, layoutBytes, file.bytes.size());
  else
    file.bytes.resize(layoutBytes);
  return std::move(file.bytes);
}

std::vector<std::uint8_t> loadImage(archive::ArchiveSystem& system, const ImageSpec& spec) {
  if (!spec.readWhole) return loadPadded(system, spec.fileName, spec.layoutBytes, spec.headerBytes);
  const archive::WholeFile file = archive::loadWholeFile(system, spec.fileName);
  // A whole-file image keeps every byte it has; only a short one is padded up to its layout.
  if (file.bytes.size() >= spec.layoutBytes) return file.bytes;
  return padBlock(file.bytes, spec.fileName, 0, spec.layoutBytes);
}

std::vector<std::uint8_t> loadImage(archive::ArchiveSystem& system, std::string_view fileName) {
  const ImageSpec* spec = findImageSpec(fileName);
  if (spec == nullptr) {
    std::fprintf(stderr, "marovel: \"%.*s\" is not a known image\n", static_cast<int>(fileName.size()),
                 fileName.data());
    return {};
  }
  return loadImage(system, *spec);
}

void loadSphereTexture(archive::ArchiveSystem& system, SphereTexture& sphere) {
  // The header is skipped unread; the first texel is the first byte after it.
  sphere.texels = loadPadded(system, "sphereb.tga", kSphereTextureBytes, kTgaHeaderBytes);
  buildWarpMaps(sphere);
}

// Row r, column c of the viewport: v and u measured from row 179.5 and column 199.5 (left of the
// middle), s = 512 / (v^2 + u^2 + 1)^2; each := below stores a float.
void buildWarpMaps(SphereTexture& sphere) {
  using Ext = core::Extended;
  sphere.warpMapV.assign(kWarpEntries, 0.0f);
  sphere.warpMapU.assign(kWarpEntries, 0.0f);
  for (int r = 0; r < kWarpHeight; ++r) {
    for (int c = 0; c < kWarpWidth; ++c) {
      const float v = static_cast<float>((Ext{static_cast<Ext>(r)} - 179.5L) * 0.00208335L);
      const float u = static_cast<float>((Ext{static_cast<Ext>(c)} - 199.5L) * 0.0015625L);
      const float d = static_cast<float>(Ext{v} * v + Ext{u} * u + 1);
      const float s = static_cast<float>(512 / (Ext{d} * d));
      const std::size_t index = static_cast<std::size_t>(r) * kWarpWidth + static_cast<std::size_t>(c);
      sphere.warpMapV[index] = static_cast<float>(Ext{v} * s);
      sphere.warpMapU[index] = static_cast<float>(Ext{u} * s);
    }
  }
}

}  // namespace marovel::assets
