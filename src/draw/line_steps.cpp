// line_steps.cpp: the plain forms of the line step count and step.
#include "draw/line_steps.hpp"

#include "core/exact.hpp"

namespace marovel::draw {

std::int32_t lineStepCountReference(std::int32_t dx, std::int32_t dy) {
  const core::Extended fx = static_cast<core::Extended>(dx) / 65536.0L;
  const core::Extended fy = static_cast<core::Extended>(dy) / 65536.0L;
  return core::roundHalfEven(core::extmath::sqrt(fx * fx + fy * fy));
}

std::int32_t lineStepReference(std::int32_t a, std::int32_t n) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(a) / n);
}

}  // namespace marovel::draw
