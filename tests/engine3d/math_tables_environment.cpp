// The engine reaches its vector and matrix operations through core's two tables; the program's
// start-up fills them before anything is drawn, and so does this environment before any test here.
#include <gtest/gtest.h>

#include "core/math.hpp"

namespace marovel::engine3d {
namespace {

class MathTables : public ::testing::Environment {
 public:
  void SetUp() override { core::installMathOperations(); }
};

[[maybe_unused]] ::testing::Environment* const kMathTables =
    ::testing::AddGlobalTestEnvironment(new MathTables);

}  // namespace
}  // namespace marovel::engine3d
