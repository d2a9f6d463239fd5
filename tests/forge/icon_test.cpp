// The program's icon: drawn at every size, shipped as PNG files, an .ico whose entries are those
// PNGs, and the 64-pixel array the window shows.
#include "icon.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace marovel::forge {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b.at(at + static_cast<std::size_t>(i));
  return v;
}

class IconSize : public ::testing::TestWithParam<int> {};

// The gear fills the middle of the square (its rim and hub are opaque), its bore and the corners
// are clear, and it is green: the bump-lit landscape's colour.
TEST_P(IconSize, IsAnOpaqueGreenGearOnAClearGround) {
  const int size = GetParam();
  const RgbaImage icon = drawIcon(size);
  ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(size * size * 4));
  const auto at = [&](float u, float v) {
    const int x = static_cast<int>(u * size), y = static_cast<int>(v * size);
    return icon.rgba.data() + (static_cast<std::size_t>(y) * size + static_cast<std::size_t>(x)) * 4;
  };
  for (const auto& corner : {std::pair{0.0f, 0.0f}, {0.97f, 0.0f}, {0.0f, 0.97f}, {0.97f, 0.97f}})
    EXPECT_EQ(at(corner.first, corner.second)[3], 0) << size;
  EXPECT_EQ(at(0.5f, 0.5f)[3], 0) << "the bore, at " << size;
  std::size_t opaque = 0, green = 0;
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
    if (icon.rgba[i + 3] != 255) continue;
    ++opaque;
    green += icon.rgba[i + 1] > icon.rgba[i] && icon.rgba[i + 1] > icon.rgba[i + 2];
  }
  EXPECT_GT(opaque, static_cast<std::size_t>(size * size) / 5) << size;
  EXPECT_EQ(green, opaque) << size;
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconSize, ::testing::ValuesIn(kIconSizes));

TEST(IconFiles, PngsIcoAndTheWindowsArrayAreWritten) {
  const fs::path dir = fs::path(::testing::TempDir()) / "forge_icon_test";
  fs::remove_all(dir);
  writeIcons(dir.string());
  for (const int size : kIconSizes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const fs::path png = dir / ("marovel-" + std::to_string(size) + ".png");
    ASSERT_TRUE(png_image_begin_read_from_file(&image, png.string().c_str())) << png;
    EXPECT_EQ(image.width, static_cast<png_uint_32>(size));
    EXPECT_EQ(image.height, static_cast<png_uint_32>(size));
    EXPECT_NE(image.format & PNG_FORMAT_FLAG_ALPHA, 0u) << "the ground must be clear";
    png_image_free(&image);
  }

  // The .ico: a directory of four entries, each a whole PNG inside the file, 0 meaning 256 pixels.
  const std::vector<std::uint8_t> ico = readBytes(dir / "marovel.ico");
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(le(ico, 0, 2), 0u);
  EXPECT_EQ(le(ico, 2, 2), 1u);
  ASSERT_EQ(le(ico, 4, 2), 4u);
  const int expected[] = {16, 32, 48, 0};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t entry = 6 + 16 * i;
    EXPECT_EQ(ico.at(entry), expected[i]);
    EXPECT_EQ(le(ico, entry + 6, 2), 32u);
    const std::uint32_t size = le(ico, entry + 8, 4), offset = le(ico, entry + 12, 4);
    ASSERT_LE(std::uint64_t{offset} + size, ico.size()) << "entry " << i;
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G'};
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), ico.begin() + offset)) << "entry " << i;
  }

  // The window's array: 64 x 64 values, the same picture as the 64-pixel PNG.
  std::string text;
  {
    std::ifstream inc(dir / "marovel-icon.inc");  // closed before the folder goes (Windows holds open files)
    text.assign(std::istreambuf_iterator<char>(inc), {});
  }
  std::size_t values = 0;
  for (std::size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 1)) ++values;
  EXPECT_EQ(values, 64u * 64u);
  const RgbaImage icon = drawIcon(64);
  char first[16];
  std::snprintf(first, sizeof first, "0x%02X%02X%02X%02Xu", icon.rgba[3], icon.rgba[0], icon.rgba[1], icon.rgba[2]);
  EXPECT_NE(text.find(first), std::string::npos);
  fs::remove_all(dir);
}

TEST(IconFiles, AFolderThatCannotBeMadeIsNamed) {
  const fs::path file = fs::path(::testing::TempDir()) / "forge_icon_not_a_folder";
  std::ofstream(file) << "x";
  try {
    writeIcons((file / "icons").string());
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("forge_icon_not_a_folder"), std::string::npos) << e.what();
  }
  fs::remove(file);
}

}  // namespace
}  // namespace marovel::forge
