// tempo_music.cpp: the fixed-tempo song's position at a time.
#include "platform/headless/tempo_music.hpp"

#include "platform/headless/scripted_music.hpp"

namespace marovel::headless {

void TempoMusic::playMusic() {
  startCounter_ = counter_.now();
  playing_ = true;
}

std::uint32_t TempoMusic::positionAt(std::uint32_t elapsedMs) const {
  // With loopFirst_ 2, looping begins at 15,360 ms.
  const std::uint32_t loopStartMs = loopFirst_ * kOrderMs;
  if (loopCount_ == 0 || elapsedMs < loopStartMs) {
    const std::uint32_t rowIndex = elapsedMs / kRowMs;
    return makePosition(rowIndex / kRowsPerOrder, rowIndex % kRowsPerOrder);
  }
  const std::uint32_t rowIndex = (elapsedMs - loopStartMs) / kRowMs;
  // Example: loopFirst_ 2, loopCount_ 3 and 30,960 ms past the loop start give row index 258,
  // which is order 2 + (4 % 3) = 3, row 2.
  return makePosition(loopFirst_ + (rowIndex / kRowsPerOrder) % loopCount_, rowIndex % kRowsPerOrder);
}

std::optional<std::uint32_t> TempoMusic::nextPositionChange(std::uint32_t elapsedMs) const {
  // The sum is done in 64 bits so the last row boundary past 32 bits gives nullopt instead of
  // wrapping, and an elapsed time of 250 gives 360.
  const std::uint64_t next = (std::uint64_t{elapsedMs} / kRowMs + 1) * kRowMs;
  if (next > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(next);
}

}  // namespace marovel::headless
