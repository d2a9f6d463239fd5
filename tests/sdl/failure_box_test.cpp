// The failure box: shown only where it can be answered (a display server, no quit asked for),
// and while it is up a signal ends the program at once with 1 instead of being left waiting.
// Each case runs in a child process, since a signal there ends the process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/sdl/failure_box.hpp"

namespace marovel::sdl {
namespace {

// The box as a test sees it: a signal may arrive while it is up, which then waits forever as an
// unanswered box would.
class FakeBox final : public FailureBox {
 public:
  bool display = true;
  bool quit = false;
  int signalWhileUp = 0;
  bool displayPresent() override { return display; }
  bool quitRequested() override { return quit; }
  void show(const char*, const char*) override {
    if (signalWhileUp == 0) return;  // answered
    ::kill(::getpid(), signalWhileUp);
    for (;;) ::pause();
  }
};

// The child's exit codes when showFailureMessage returns.
constexpr int kReturnedShown = 10;
constexpr int kReturnedNoBox = 11;

struct BoxCase {
  const char* label;
  bool display;
  bool quit;
  int signalWhileUp;
  int exitCode;  // kReturnedShown, kReturnedNoBox, or 1 when a signal ended it in the box
};

std::ostream& operator<<(std::ostream& os, const BoxCase& c) { return os << c.label; }

class FailureBoxCase : public ::testing::TestWithParam<BoxCase> {};

TEST_P(FailureBoxCase, ShowsOnlyWhereItCanBeAnsweredAndNeverHangsOnASignal) {
  const BoxCase& c = GetParam();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FakeBox box;
    box.display = c.display;
    box.quit = c.quit;
    box.signalWhileUp = c.signalWhileUp;
    ::_exit(showFailureMessage("Error", "BASS initialization error!", box) ? kReturnedShown : kReturnedNoBox);
  }
  // A child still waiting after a generous time is the hang this guards against.
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (::waitpid(child, &status, WNOHANG) != child) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      FAIL() << "the box was still up after the signal";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailureBoxCase,
    ::testing::Values(BoxCase{"DisplayAnswered", true, false, 0, kReturnedShown},
                      BoxCase{"NoDisplay", false, false, 0, kReturnedNoBox},
                      BoxCase{"NoDisplayAfterQuit", false, true, 0, kReturnedNoBox},
                      BoxCase{"DisplayAfterQuit", true, true, 0, kReturnedNoBox},
                      BoxCase{"SigtermWhileUp", true, false, SIGTERM, kFailureBoxExitCode},
                      BoxCase{"SigintWhileUp", true, false, SIGINT, kFailureBoxExitCode},
                      BoxCase{"SighupWhileUp", true, false, SIGHUP, kFailureBoxExitCode}),
    [](const auto& info) { return std::string(info.param.label); });

// After the box, the handlers from before it are back.
TEST(FailureBox, LeavesTheSignalHandlersAsTheyWere) {
  struct sigaction before = {};
  ::sigaction(SIGTERM, nullptr, &before);
  ::testing::internal::CaptureStderr();
  FakeBox box;
  EXPECT_TRUE(showFailureMessage("Error", "BASS initialization error!", box));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "marovel: BASS initialization error!\n");
  struct sigaction after = {};
  ::sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace marovel::sdl
