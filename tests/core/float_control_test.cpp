// The precision Extended arithmetic runs at, in the threads that run frame and music code: with a
// 53-bit x87 precision (how Windows starts processes and the threads of CreateThread), 1 + 2^-60
// rounds to 1 and every Extended result to a double's significand.
#include "core/float_control.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "core/extended.hpp"

namespace {

using marovel::core::Extended;

// 1 + 2^-60 - 1 at run time: 2^-60 at 64-bit precision, 0 at 53 bits.
Extended lowBitsKept() {
  volatile long double tiny = 0x1p-60L;
  volatile long double oneValue = 1.0L;
  const Extended one(oneValue);
  const Extended sum = one + Extended(tiny);
  return sum - one;
}

struct PrecisionCase {
  const char* where;
  bool ownThread;  // a thread of its own, as SDL's audio callback runs in
  bool hold;       // holdExtendedPrecision() first, as the entry point and the callback do
};

class ExtendedPrecision : public ::testing::TestWithParam<PrecisionCase> {};

TEST_P(ExtendedPrecision, KeepsSixtyFourSignificantBits) {
  const PrecisionCase& c = GetParam();
  Extended kept(0.0L);
  const auto run = [&] {
    if (c.hold) marovel::core::holdExtendedPrecision();
    kept = lowBitsKept();
  };
  if (c.ownThread) {
    std::thread worker(run);
    worker.join();
  } else {
    run();
  }
  EXPECT_TRUE(kept == Extended(0x1p-60L)) << c.where << ": Extended arithmetic rounds to fewer than 64 bits";
}

INSTANTIATE_TEST_SUITE_P(Threads, ExtendedPrecision,
                         ::testing::Values(PrecisionCase{"the main thread as started", false, false},
                                           PrecisionCase{"the main thread, held", false, true},
                                           PrecisionCase{"a thread of its own as started", true, false},
                                           PrecisionCase{"a thread of its own, held", true, true}),
                         [](const auto& info) {
                           return std::string(info.param.ownThread ? "OwnThread" : "MainThread") +
                                  (info.param.hold ? "Held" : "AsStarted");
                         });

}  // namespace
