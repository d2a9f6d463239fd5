// line_steps.cpp: the plain forms of the line step count and step.
#include "engine3d/line_steps.hpp"

#include "core/exact.hpp"

namespace marovel::engine3d {

std::int32_t lineStepCountReference(std::int32_t dx, std::int32_t dy) {
  const long double fx = static_cast<long double>(dx) / 65536.0L;
  const long double fy = static_cast<long double>(dy) / 65536.0L;
  return core::roundHalfEven(std::sqrt(fx * fx + fy * fy));
}

std::int32_t lineStepReference(std::int32_t a, std::int32_t n) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(a) / n);
}

}  // namespace marovel::engine3d
