// Image blocks, short-file padding, the sphere texture and its warp maps.
#include "assets/images.hpp"

#include <gtest/gtest.h>

#include "archive/archive.hpp"
#include "assets/fixtures.hpp"

namespace marovel::assets {
namespace {

using testing::ScratchDir;

// One point of the warp maps, by row and column, with its expected V and U values and how near
// they must come.
struct WarpCase {
  int row, column;
  double v, u, tolerance;
};

class WarpMapValue : public ::testing::TestWithParam<WarpCase> {};

TEST_P(WarpMapValue, MatchesTheKnownDigits) {
  // Built once in a static and shared by every parameter instance.
  static const SphereTexture sphere = [] {
    SphereTexture s;
    buildWarpMaps(s);
    return s;
  }();
  const WarpCase c = GetParam();
  // Row-major layout with kWarpWidth entries per row. The symmetry test below writes the same
  // layout with 640.
  const std::size_t index = static_cast<std::size_t>(c.row) * kWarpWidth + c.column;
  EXPECT_NEAR(sphere.warpMapV[index], c.v, c.tolerance);
  EXPECT_NEAR(sphere.warpMapU[index], c.u, c.tolerance);
}

// (179,199) and (180,200) mirror each other, so their values differ only in sign. The far corner
// values are large, hence the looser tolerance there.
INSTANTIATE_TEST_SUITE_P(Points, WarpMapValue,
                         ::testing::Values(WarpCase{179, 199, -0.533336, -0.399999, 5e-7},
                                           WarpCase{180, 200, 0.533336, 0.399999, 5e-7},
                                           WarpCase{0, 0, -125.126, -104.300, 5e-4},
                                           WarpCase{179, 639, -0.246282, 162.360, 5e-4}));

TEST(WarpMaps, SymmetricAboutRow179Point5AndColumn199Point5) {
  SphereTexture sphere;
  buildWarpMaps(sphere);
  ASSERT_EQ(sphere.warpMapV.size(), kWarpEntries);
  // Exact equality: V in row 0 negates row 359, and U in column 0 negates column 399, which is
  // symmetry about row 179.5 and column 199.5.
  for (int c : {0, 17, 320, 639}) EXPECT_EQ(sphere.warpMapV[c], -sphere.warpMapV[359 * 640 + c]) << c;
  for (int r : {0, 100, 359}) EXPECT_EQ(sphere.warpMapU[r * 640], -sphere.warpMapU[r * 640 + 399]) << r;
}

TEST(PaddedBlock, ShortFileKeepsWhatItHoldsThenZeros) {
  const std::vector<std::uint8_t> found = {1, 2, 3, 4, 5};
  ::testing::internal::CaptureStderr();
  // padBlock skips offset bytes and keeps length bytes. Here offset 2 plus length 6 needs 8 bytes,
  // only 5 exist, so {3,4,5} is kept, three zeros follow, and the warning reports expected 8 and
  // found 5.
  const std::vector<std::uint8_t> block = padBlock(found, "moo.dat", 2, 6);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(block, (std::vector<std::uint8_t>{3, 4, 5, 0, 0, 0}));
  EXPECT_NE(message.find("moo.dat"), std::string::npos);
  EXPECT_NE(message.find("expected 8"), std::string::npos);
  EXPECT_NE(message.find("found 5"), std::string::npos);
}

TEST(PaddedBlock, LongFileIsCutToTheLayoutWithoutWarning) {
  const std::vector<std::uint8_t> found = {1, 2, 3, 4, 5};
  ::testing::internal::CaptureStderr();
  // Offset 1 plus length 3 needs 4 of the 5 bytes, so the block is cut silently.
  EXPECT_EQ(padBlock(found, "x", 1, 3), (std::vector<std::uint8_t>{2, 3, 4}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ::testing::internal::CaptureStderr();
  // An empty input still yields length zeros, and the warning reports found 0.
  EXPECT_EQ(padBlock({}, "gone.tga", 18, 2), (std::vector<std::uint8_t>{0, 0}));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("found 0"), std::string::npos);
}

TEST(ImageLoading, TgaPixelsStartAfterTheHeader) {
  ScratchDir dir;
  std::vector<std::uint8_t> file(kTgaHeaderBytes, 0xAA);
  for (int i = 0; i < 16; ++i) file.push_back(static_cast<std::uint8_t>(i + 1));
  const std::string name = dir.write("sphereb.tga", file);
  archive::ArchiveSystem system;
  ::testing::internal::CaptureStderr();
  // The file is the header plus 16 pixels, 34 bytes in all, so the header is 18 bytes. The
  // expected count 262162 is the header plus 262144 texture bytes; the pixels returned exclude the
  // header.
  const std::vector<std::uint8_t> pixels = loadPadded(system, name, kSphereTextureBytes, kTgaHeaderBytes);
  const std::string message = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(pixels.size(), kSphereTextureBytes);
  EXPECT_EQ(pixels[0], 1);
  EXPECT_EQ(pixels[15], 16);
  EXPECT_EQ(pixels[16], 0);
  EXPECT_EQ(pixels.back(), 0);
  EXPECT_NE(message.find("expected 262162"), std::string::npos) << message;
  EXPECT_NE(message.find("found 34"), std::string::npos) << message;
}

TEST(ImageLoading, WholeFileImagesKeepEveryByteAndPadOnlyWhenShort) {
  ScratchDir dir;
  archive::ArchiveSystem system;
  ImageSpec spec = *findImageSpec("flare1.raw");
  std::vector<std::uint8_t> longer(spec.layoutBytes + 100, 9);
  const std::string longName = dir.write("flare1.raw", longer);
  // spec.fileName points into longName's buffer, so that string must outlive the load.
  spec.fileName = longName.c_str();
  // A file longer than its layout is kept whole, 100 extra bytes included.
  EXPECT_EQ(loadImage(system, spec).size(), spec.layoutBytes + 100);
  const std::string shortName = dir.write("flare2.raw", std::vector<std::uint8_t>(10, 9));
  spec.fileName = shortName.c_str();
  ::testing::internal::CaptureStderr();
  const std::vector<std::uint8_t> padded = loadImage(system, spec);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("flare2.raw"), std::string::npos);
  // A short file is padded up to layoutBytes: its 10 bytes of 9s come first, then zeros.
  ASSERT_EQ(padded.size(), spec.layoutBytes);
  EXPECT_EQ(padded[9], 9);
  EXPECT_EQ(padded[10], 0);
}

TEST(ImageLoading, TableKnowsEveryImage) {
  for (const char* name : {"fm1gb.raw", "mrvl1gb.raw", "lapp.raw", "hatter3.32", "marovel2.32", "bumpmap.raw",
                           "bumptex.raw", "flare1.raw", "flare2.raw", "flare3.raw", "sphereb.tga",
                           "back01.tga", "clouds.tga", "greets.tga", "flare128.tga"})
    EXPECT_NE(findImageSpec(name), nullptr) << name;
  // greets.tga's layout holds 131072 bytes, and an unknown name gives nullptr.
  EXPECT_EQ(findImageSpec("greets.tga")->layoutBytes, 131072u);
  EXPECT_EQ(findImageSpec("nothing.raw"), nullptr);
}

TEST(SphereTexture, LoadsTexelsAndBuildsTheMaps) {
  archive::ArchiveSystem system;
  SphereTexture sphere;
  ::testing::internal::CaptureStderr();
  // Even with the file missing, texels are sized and the warp maps built. The captured warning is
  // discarded.
  loadSphereTexture(system, sphere);  // no such file in the test's directory: zeros and a warning
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(sphere.texels.size(), kSphereTextureBytes);
  EXPECT_EQ(sphere.warpMapU.size(), kWarpEntries);
}

}  // namespace
}  // namespace marovel::assets
