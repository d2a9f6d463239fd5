// sync_ring.hpp: what the listener hears when, passed from the audio thread to the main loop.
// After rendering each small sub-chunk the audio side publishes (time the sub-chunk is heard,
// order and row at its start, its peak level). The main loop asks for the newest entry whose time
// has come. One writer and one reader, no locks: each slot carries a sequence number so a reader
// never takes a half-written entry.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace marovel::music {

// One published sub-chunk.
struct SyncEntry {
  std::int64_t timeUs = 0;     // when its first frame reaches the listener, in microseconds
  std::uint32_t position = 0;  // order in the low 16 bits, row in the high 16 bits
  std::uint32_t level = 0;     // peak of its samples, both channels, full scale = 255
};

class SyncRing {
 public:
  static constexpr std::size_t kCapacity = 1024;  // about 6 s of 256-frame sub-chunks

  // Publishes the next entry (the single writer; times never decrease).
  void publish(const SyncEntry& entry);

  // The newest entry whose time is at or before nowUs; false when nothing has been heard yet.
  bool heardAt(std::int64_t nowUs, SyncEntry& out) const;

  // The highest level among the entries heard in the window (nowUs - windowUs, nowUs], and the
  // entry that was still sounding when the window began. 0 when nothing has been heard.
  std::uint32_t levelAt(std::int64_t nowUs, std::int64_t windowUs) const;

  // How many entries were ever published.
  std::uint64_t published() const { return written_.load(std::memory_order_acquire); }

  // Reads entry number n (counted from 0 since the start); false when it was overwritten or is
  // being written.
  bool read(std::uint64_t n, SyncEntry& out) const;

 private:
  struct Slot {
    std::atomic<std::uint64_t> sequence{0};  // odd while being written
    std::atomic<std::int64_t> timeUs{0};
    std::atomic<std::uint32_t> position{0};
    std::atomic<std::uint32_t> level{0};
  };
  std::array<Slot, kCapacity> slots_;
  std::atomic<std::uint64_t> written_{0};
};

// How late the main loop saw each order change, from the ring's timestamps.
struct SyncStats {
  int changes = 0;         // order changes the main loop saw
  double totalLateMs = 0;  // sum of (seen - first heard) over them
  double maxLateMs = 0;
};

// The main loop saw `entry` at nowUs. When its order differs from lastOrder, counts the change in
// stats, late by the time since the oldest entry of the run of that order ending at `entry` was
// heard, and sets lastOrder.
void noteOrderSeen(const SyncRing& ring, std::int64_t nowUs, const SyncEntry& entry, std::uint32_t& lastOrder,
                   SyncStats& stats);

}  // namespace marovel::music
