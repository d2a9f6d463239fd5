// sync_ring.cpp: the single-writer, single-reader ring of heard positions and levels.
#include "music/sync_ring.hpp"

#include <algorithm>

namespace marovel::music {

void SyncRing::publish(const SyncEntry& entry) {
  const std::uint64_t n = written_.load(std::memory_order_relaxed);
  Slot& slot = slots_[n % kCapacity];
  const std::uint64_t seq = slot.sequence.load(std::memory_order_relaxed);
  slot.sequence.store(seq + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  slot.timeUs.store(entry.timeUs, std::memory_order_relaxed);
  slot.position.store(entry.position, std::memory_order_relaxed);
  slot.level.store(entry.level, std::memory_order_relaxed);
  slot.sequence.store(seq + 2, std::memory_order_release);
  written_.store(n + 1, std::memory_order_release);
}

bool SyncRing::read(std::uint64_t n, SyncEntry& out) const {
  const Slot& slot = slots_[n % kCapacity];
  const std::uint64_t before = slot.sequence.load(std::memory_order_acquire);
  // Entry n is the (n / capacity + 1)-th write into its slot: sequence 2 * that when complete.
  if (before != 2 * (n / kCapacity + 1)) return false;
  out.timeUs = slot.timeUs.load(std::memory_order_relaxed);
  out.position = slot.position.load(std::memory_order_relaxed);
  out.level = slot.level.load(std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_acquire);
  return slot.sequence.load(std::memory_order_relaxed) == before;
}

bool SyncRing::heardAt(std::int64_t nowUs, SyncEntry& out) const {
  const std::uint64_t count = published();
  // Walk back from the newest; entries ahead of now are still waiting in the device buffer.
  for (std::uint64_t k = 0; k < count && k < kCapacity; ++k) {
    SyncEntry e;
    if (!read(count - 1 - k, e)) return false;
    if (e.timeUs <= nowUs) {
      out = e;
      return true;
    }
  }
  return false;
}

std::uint32_t SyncRing::levelAt(std::int64_t nowUs, std::int64_t windowUs) const {
  const std::uint64_t count = published();
  std::uint32_t level = 0;
  for (std::uint64_t k = 0; k < count && k < kCapacity; ++k) {
    SyncEntry e;
    if (!read(count - 1 - k, e)) break;
    if (e.timeUs > nowUs) continue;
    level = std::max(level, e.level);
    // This entry began at or before the window's start, so it covers it; older ones are past.
    if (e.timeUs <= nowUs - windowUs) break;
  }
  return level;
}

void noteOrderSeen(const SyncRing& ring, std::int64_t nowUs, const SyncEntry& entry, std::uint32_t& lastOrder,
                   SyncStats& stats) {
  const std::uint32_t order = entry.position & 0xFFFFu;
  if (order == lastOrder) return;
  // Find when this order was first heard: the oldest entry of the run that ends at `entry`.
  const std::uint64_t count = ring.published();
  std::int64_t firstHeard = entry.timeUs;
  for (std::uint64_t k = 0; k < count && k < SyncRing::kCapacity; ++k) {
    SyncEntry e;
    if (!ring.read(count - 1 - k, e)) break;
    if (e.timeUs > nowUs) continue;
    if ((e.position & 0xFFFFu) != order) break;
    firstHeard = e.timeUs;
  }
  const double lateMs = static_cast<double>(nowUs - firstHeard) / 1000.0;
  ++stats.changes;
  stats.totalLateMs += lateMs;
  stats.maxLateMs = std::max(stats.maxLateMs, lateMs);
  lastOrder = order;
}

}  // namespace marovel::music
