// images.hpp: the image assets. Images carry no header of their own: a ".raw" or ".32" file is its
// pixel bytes, a ".tga" file an 18-byte header (skipped unread) and then its pixel bytes. Sizes are
// fixed by the code that uses each image. Also the sphere texture and its two warp maps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace marovel::archive {
struct ArchiveSystem;
}

namespace marovel::assets {

inline constexpr std::size_t kTgaHeaderBytes = 18;
inline constexpr int kSphereSide = 256;
inline constexpr std::size_t kSphereTextureBytes = kSphereSide * kSphereSide * 4;  // 262,144
inline constexpr int kWarpWidth = 640;
inline constexpr int kWarpHeight = 360;
inline constexpr std::size_t kWarpEntries = kWarpWidth * kWarpHeight;  // one per viewport pixel

// How one image file is read: headerBytes skipped, then layoutBytes of pixels; readWhole images
// keep the whole file (at least layoutBytes, the part their users read).
struct ImageSpec {
  const char* fileName;
  std::size_t headerBytes;
  std::size_t layoutBytes;
  bool readWhole;
};

// Every image of the presentation with its layout.
inline constexpr ImageSpec kImageTable[] = {
    {"fm1gb.raw", 0, 4096 * 360, true},
    {"mrvl1gb.raw", 0, 4096 * 360, true},
    {"lapp.raw", 0, 640 * 360, true},
    {"hatter3.32", 0, 640 * 360 * 4, true},
    {"marovel2.32", 0, 640 * 360 * 4, true},
    {"bumpmap.raw", 0, 640 * 360, true},
    {"bumptex.raw", 0, 4096 * 360, true},
    {"flare1.raw", 0, 64 * 64 * 4, true},
    {"flare2.raw", 0, 64 * 64 * 4, true},
    {"flare3.raw", 0, 64 * 64 * 4, true},
    {"sphereb.tga", kTgaHeaderBytes, kSphereTextureBytes, false},
    {"back01.tga", kTgaHeaderBytes, 640 * 360 * 4, false},
    {"clouds.tga", kTgaHeaderBytes, 640 * 360 * 4, false},
    {"greets.tga", kTgaHeaderBytes, 4096 * 32, false},
    {"flare128.tga", kTgaHeaderBytes, 128 * 128 * 4, false},
};

// The table entry for fileName, or nullptr.
const ImageSpec* findImageSpec(std::string_view fileName);

// The block a loader keeps from a file's bytes: layoutBytes starting at offset, what the file holds
// and then zeros. When the file is short (or missing: found is empty) a warning on stderr names the
// file, the size expected and the size found.
std::vector<std::uint8_t> padBlock(std::span<const std::uint8_t> found, std::string_view fileName,
                                   std::size_t offset, std::size_t layoutBytes);

// Reads layoutBytes of the file name from byte offset on through the archive layer: what the file
// holds, then zeros. A missing or short file gives a warning on stderr naming the file, the size
// expected and the size found, and never a shorter block. For the status animation, the backdrops
// and every other fixed-layout block.
std::vector<std::uint8_t> loadPadded(archive::ArchiveSystem& system, std::string_view name,
                                     std::size_t layoutBytes, std::size_t offset = 0);

// Reads at most layoutBytes of the file name through the archive layer and keeps only what the
// file holds (a missing file gives none). A short file gives the same warning as loadPadded; the
// caller reads the missing tail as zeros. For the status animation, whose 12 MB need no copy of
// zeros.
std::vector<std::uint8_t> loadHeld(archive::ArchiveSystem& system, std::string_view name,
                                   std::size_t layoutBytes);

// Reads one image by its table entry: a whole-file image keeps all its bytes, padded with zeros up
// to its layout; a ".tga" image keeps exactly its pixel bytes after the 18-byte header.
std::vector<std::uint8_t> loadImage(archive::ArchiveSystem& system, const ImageSpec& spec);

// Reads the image fileName by its table entry (an empty block, with a warning, for a name the
// table does not know).
std::vector<std::uint8_t> loadImage(archive::ArchiveSystem& system, std::string_view fileName);

// The sphere texture of scene E and its warp maps (one float per viewport pixel, row-major).
struct SphereTexture {
  std::vector<std::uint8_t> texels;  // 256 x 256 pixels of 32 bits
  std::vector<float> warpMapV;       // 640 x 360
  std::vector<float> warpMapU;       // 640 x 360
};

// Fills warpMapV and warpMapU (Extended arithmetic, every stored value a float).
void buildWarpMaps(SphereTexture& sphere);

// Reads "sphereb.tga" (pixels after the 18-byte header) into texels and builds both warp maps.
void loadSphereTexture(archive::ArchiveSystem& system, SphereTexture& sphere);

}  // namespace marovel::assets
