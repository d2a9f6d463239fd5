// forged_data_run.hpp: the fixture of the tests that run the presentation on the forged data set.
// Each test runs in the build's data directory with a fresh scratch folder for what it writes,
// and comes back to where it started afterwards; without a forged data set it is skipped.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "test_paths.hpp"

namespace marovel::app {

class ForgedDataRun : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    const std::filesystem::path data = MAROVEL_BINARY_DIR "/data";
    if (!std::filesystem::exists(data / "marovel.yip")) GTEST_SKIP() << "no forged data set in " << data;
    std::filesystem::current_path(data);
    scratch_ =
        std::filesystem::path(::testing::TempDir()) / ("forged_data_run_" + std::to_string(::getpid()));
    std::filesystem::remove_all(scratch_);
    std::filesystem::create_directories(scratch_);
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
  }
  std::filesystem::path home_, scratch_;
};

}  // namespace marovel::app
