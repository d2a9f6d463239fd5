// moo_fuzz.cpp: libFuzzer target for the status animation loader.
// The input is a "moo.dat" of any length, served as a loose file from an empty working
// directory. The loader keeps exactly what the file holds (at most the animation's full size);
// frames picked from the input, inside, across and past its end, are then decoded (a missing
// tail reads as zeros) and the overlay drawn over a frame (for an odd first byte).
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
// its own (in memory where /dev/shm exists) and back out, so libFuzzer's relative corpus paths
// keep working. The file stays open for writing, so a run only rewrites and truncates it.
struct Fixture {
  std::unique_ptr<co::FrameBuffer> frame = std::make_unique<co::FrameBuffer>();
  std::unique_ptr<ef::StatusOverlay> overlay = std::make_unique<ef::StatusOverlay>();
  std::string dir;
  int fd = -1;
  Fixture() {
    char inMemory[] = "/dev/shm/moo_fuzz_XXXXXX";
    char onDisk[] = "/tmp/moo_fuzz_XXXXXX";
    const char* made = ::mkdtemp(inMemory);
    if (made == nullptr) made = ::mkdtemp(onDisk);
    if (made == nullptr) std::abort();
    dir = made;
    fd = ::open((dir + "/moo.dat").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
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
  ef::StatusOverlay* overlay = fx.overlay.get();
  *overlay = ef::StatusOverlay{};  // the start-up state
  if (::ftruncate(fx.fd, static_cast<off_t>(size)) != 0) std::abort();
  if (size > 0 && ::pwrite(fx.fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  {
    const InDirectory scratch(fx.dir);
    marovel::archive::ArchiveSystem files;  // nothing mounted: the loose file is all there is
    ef::loadMooFrames(files, *overlay);
  }
  const std::size_t kept = size < ef::kMooBytes ? size : ef::kMooBytes;
  check(overlay->mooLoaded && overlay->mooFrames.size() == kept);
  check(kept == 0 || std::memcmp(overlay->mooFrames.data(), data, kept) == 0);

  // Frames from the input's first bytes: the first one among those the input reaches (the last of
  // them held in part), the others anywhere, including ones outside the animation. The overlay is
  // drawn at the last of them when the first byte is odd: its noise and blend cost more than the
  // decoding and do not depend on the animation's bytes, so half the runs leave them out.
  const auto reached = static_cast<std::int32_t>((kept + ef::kMooFrameBytes - 1) / ef::kMooFrameBytes);
  std::int32_t frame = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    frame = 0;
    if (size >= 2 * i + 2) frame = static_cast<std::int16_t>(data[2 * i] | data[2 * i + 1] << 8);
    if (i == 0 && reached > 0)
      frame = static_cast<std::int32_t>(static_cast<std::uint16_t>(frame) % (reached + 1));
    ef::decodeMooFrame(*overlay, frame);
  }
  if (size > 0 && (data[0] & 1) != 0) {
    co::RandomGenerator random;
    ef::drawStatusOverlay(*overlay, random, *fx.frame, frame);
  }
  // A frame wholly past the end decodes as black.
  if (reached < ef::kMooFrameCount) {
    ef::decodeMooFrame(*overlay, reached);
    for (int k = 0; k < ef::kPanelBytes; k += 4)
      check(overlay->statusPanel[k] == 0 && overlay->statusPanel[k + 1] == 0 &&
            overlay->statusPanel[k + 2] == 0);
  }
  ef::decodeMooFrame(*overlay, 0);
  ef::decodeMooFrame(*overlay, ef::kMooFrameCount - 1);
  return 0;
}
