// Replays one fuzz target's seed corpus as an ordinary test, so every build compiles the fuzz
// targets and every suite (the sanitizer one too) runs their seeds. The libFuzzer programs
// themselves need clang and are built by `make fuzz`.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

std::vector<std::filesystem::path> seeds() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(MAROVEL_FUZZ_CORPUS))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FuzzReplay, EverySeedRunsClean) {
  if (LLVMFuzzerInitialize != nullptr) {
    int argc = 0;
    char** argv = nullptr;
    LLVMFuzzerInitialize(&argc, &argv);
  }
  const std::vector<std::filesystem::path> files = seeds();
  ASSERT_FALSE(files.empty()) << "no seeds in " << MAROVEL_FUZZ_CORPUS;
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << file;
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // A failed check inside the target traps, which fails this test with the seed's name above.
    // Like libFuzzer, never a null pointer, even for no bytes.
    const std::size_t size = bytes.size();
    bytes.push_back(0);
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), size), 0);
  }
  // The empty input, which every target must take.
  const std::uint8_t none[1] = {};
  EXPECT_EQ(LLVMFuzzerTestOneInput(none, 0), 0);
}

}  // namespace
