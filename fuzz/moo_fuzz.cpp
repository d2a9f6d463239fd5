// moo_fuzz.cpp: libFuzzer target for the status animation loader.
// The input is a "moo.dat" of any length, served as a loose file from an empty working
// directory. The loader keeps exactly what the file holds (at most the animation's full size);
// frames picked from the input, inside, across and past its end, are then decoded (a missing
// tail reads as zeros) and the overlay drawn over a frame.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "archive/archive.hpp"
#include "core/frame_buffer.hpp"
#include "core/random.hpp"
#include "effects/status_overlay.hpp"

namespace {

namespace co = marovel::core;
namespace ef = marovel::effects;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The loader reads "moo.dat" from the working directory: each run steps into an empty folder of
// its own and back out, so libFuzzer's relative corpus paths keep working.
struct Fixture {
  std::unique_ptr<co::FrameBuffer> frame = std::make_unique<co::FrameBuffer>();
  std::string dir;
  Fixture() {
    char name[] = "/tmp/moo_fuzz_XXXXXX";
    if (::mkdtemp(name) == nullptr) std::abort();
    dir = name;
  }
};

// Changes into dir for its lifetime.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) : home_(::open(".", O_RDONLY | O_DIRECTORY)) {
    if (home_ < 0 || ::chdir(dir.c_str()) != 0) std::abort();
  }
  ~InDirectory() {
    if (::fchdir(home_) != 0) std::abort();
    ::close(home_);
  }

 private:
  int home_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A short animation is reported on stderr; keep the fuzzer's own output readable.
  if (std::FILE* quiet = std::fopen("/dev/null", "w")) stderr = quiet;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fx;
  auto overlay = std::make_unique<ef::StatusOverlay>();
  {
    const InDirectory scratch(fx.dir);
    std::FILE* f = std::fopen("moo.dat", "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
    marovel::archive::ArchiveSystem files;  // nothing mounted: the loose file is all there is
    ef::loadMooFrames(files, *overlay);
  }
  const std::size_t kept = size < ef::kMooBytes ? size : ef::kMooBytes;
  check(overlay->mooLoaded && overlay->mooFrames.size() == kept);
  check(kept == 0 || std::memcmp(overlay->mooFrames.data(), data, kept) == 0);

  // Frames from the input's first bytes: the first one among those the input reaches (the last of
  // them held in part), the others anywhere, including ones outside the animation.
  const auto reached = static_cast<std::int32_t>((kept + ef::kMooFrameBytes - 1) / ef::kMooFrameBytes);
  co::RandomGenerator random;
  std::int32_t t = -5;
  for (std::size_t i = 0; i < 4; ++i) {
    std::int32_t frame = 0;
    if (size >= 2 * i + 2) frame = static_cast<std::int16_t>(data[2 * i] | data[2 * i + 1] << 8);
    if (i == 0 && reached > 0) frame = static_cast<std::int32_t>(static_cast<std::uint16_t>(frame) % (reached + 1));
    ef::decodeMooFrame(*overlay, frame);
    ef::drawStatusOverlay(*overlay, random, *fx.frame, t);
    t = frame;
  }
  // A frame wholly past the end decodes as black.
  if (reached < ef::kMooFrameCount) {
    ef::decodeMooFrame(*overlay, reached);
    for (int k = 0; k < ef::kPanelBytes; k += 4)
      check(overlay->statusPanel[k] == 0 && overlay->statusPanel[k + 1] == 0 && overlay->statusPanel[k + 2] == 0);
  }
  ef::decodeMooFrame(*overlay, 0);
  ef::decodeMooFrame(*overlay, ef::kMooFrameCount - 1);
  return 0;
}
