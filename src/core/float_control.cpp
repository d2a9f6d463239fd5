// float_control.cpp: nothing to do where every thread starts with the x87 precision Extended
// needs (Linux), or where Extended is SoftExtended (the page, arm64).
#include "core/float_control.hpp"

namespace marovel::core {

void holdExtendedPrecision() {}

}  // namespace marovel::core
