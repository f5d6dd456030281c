#pragma once
// The busy flag that guards each shared list of the service: taken with one atomic test-and-set,
// polled every 10 ms up to a limit (1000 polls, 6000 for the message log). A timed-out acquire is a
// failure of the caller's operation: the caller must not touch the guarded data and reports or retries.

#include <atomic>
#include <cstdint>

namespace qvnx::sync {

class BusyFlag {
 public:
  static constexpr uint32_t kDefaultPolls = 1000;
  static constexpr uint32_t kPollIntervalMs = 10;

  // True when the flag was taken within `max_polls` polls.
  bool Acquire(uint32_t max_polls = kDefaultPolls);
  bool TryAcquire() { return !flag_.test_and_set(std::memory_order_acquire); }
  void Release() { flag_.clear(std::memory_order_release); }

 private:
  std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

// Holds a BusyFlag for a scope when it could be taken; owns() tells whether it was.
class BusyLock {
 public:
  explicit BusyLock(BusyFlag& flag, uint32_t max_polls = BusyFlag::kDefaultPolls)
      : flag_(flag), owns_(flag.Acquire(max_polls)) {}
  ~BusyLock() {
    if (owns_) flag_.Release();
  }
  BusyLock(const BusyLock&) = delete;
  BusyLock& operator=(const BusyLock&) = delete;
  bool owns() const { return owns_; }
  explicit operator bool() const { return owns_; }

 private:
  BusyFlag& flag_;
  bool owns_;
};

}  // namespace qvnx::sync
