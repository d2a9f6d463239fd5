// The verify mode's frame hash: SHA-256 itself on the standard's test messages (whole and fed in
// uneven pieces), and the frame's byte stream, red first, rows top to bottom, spare byte left out.
#include "app/frame_hash.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace marovel::app {
namespace {

std::string sha256Of(const std::string& text, std::size_t piece) {
  Sha256 sha;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  for (std::size_t at = 0; at < text.size(); at += piece)
    sha.update(bytes + at, std::min(piece, text.size() - at));
  return toHex(sha.finish());
}

struct DigestCase {
  std::string message;
  const char* hex;
};

class Sha256Digest : public ::testing::TestWithParam<DigestCase> {};

TEST_P(Sha256Digest, MatchesTheStandardsVectorsHoweverTheInputIsCut) {
  const DigestCase& c = GetParam();
  for (std::size_t piece :
       {std::size_t{1}, std::size_t{7}, std::size_t{63}, std::size_t{64}, std::size_t{1000}})
    EXPECT_EQ(sha256Of(c.message, std::max<std::size_t>(piece, 1)), c.hex) << "pieces of " << piece;
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, Sha256Digest,
    ::testing::Values(DigestCase{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
                      DigestCase{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
                      // 56 bytes: the length no longer fits the first padding block.
                      DigestCase{"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                                 "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
                      DigestCase{std::string(1000000, 'a'),
                                 "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}));

TEST(FrameHash, HashesRedGreenBlueOfEveryPixelAndIgnoresTheSpareByte) {
  auto frame = std::make_unique<core::FrameBuffer>();
  std::string rgb;
  rgb.reserve(core::kFramePixels * 3);
  for (std::size_t i = 0; i < core::kFramePixels; ++i) {
    const auto r = static_cast<std::uint8_t>(i), g = static_cast<std::uint8_t>(i >> 8),
               b = static_cast<std::uint8_t>(i * 7);
    // The spare byte varies too; it must not reach the hash.
    frame->pixels[i] = std::uint32_t{static_cast<std::uint8_t>(i * 3)} << 24 | std::uint32_t{r} << 16 |
                       std::uint32_t{g} << 8 | b;
    rgb += static_cast<char>(r);
    rgb += static_cast<char>(g);
    rgb += static_cast<char>(b);
  }
  EXPECT_EQ(frameRgbSha256(*frame), sha256Of(rgb, rgb.size()));
}

}  // namespace
}  // namespace marovel::app
