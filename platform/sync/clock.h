#pragma once
// Time for every wait, sleep and time stamp of the programs. Production code uses the system clock;
// tests install a ScaledClock (time runs N times faster, for whole-program runs) or a FakeClock (time
// moves only when told, and a timed-out wait moves it, for single-threaded logic tests).
//
// Thread-safety: the clock in use may be read from any thread. SetClock is for test set-up only, when
// no other thread waits.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>

namespace qvnx::sync {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; never goes back.
  virtual uint64_t MonotonicMs() = 0;
  // Wall-clock seconds since the epoch (what time() gives).
  virtual time_t Now() = 0;
  virtual void SleepMs(uint32_t ms) = 0;
  // Waits on `cv` (with `lock` held) until `ready()` or `ms` of this clock have passed; kInfinite waits
  // without limit. Returns ready().
  virtual bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
                       const std::function<bool()>& ready) = 0;
};

Clock& GetClock();
// Installs `clock` (not owned); nullptr restores the system clock.
void SetClock(Clock* clock);

// GetTickCount(): the monotonic milliseconds truncated to 32 bits (wraps after 49.7 days).
inline uint32_t TickCount() { return static_cast<uint32_t>(GetClock().MonotonicMs()); }
inline void SleepMs(uint32_t ms) { GetClock().SleepMs(ms); }
inline time_t Now() { return GetClock().Now(); }

class SystemClock final : public Clock {
 public:
  uint64_t MonotonicMs() override;
  time_t Now() override;
  void SleepMs(uint32_t ms) override;
  bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
               const std::function<bool()>& ready) override;
};

// Time runs `factor` times faster than real time: a 60-second wait takes 60/factor real seconds.
// Now() starts at `start` (default: the real time) and advances at the same rate.
class ScaledClock final : public Clock {
 public:
  explicit ScaledClock(double factor, time_t start = 0);
  uint64_t MonotonicMs() override;
  time_t Now() override;
  void SleepMs(uint32_t ms) override;
  bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
               const std::function<bool()>& ready) override;

 private:
  std::chrono::nanoseconds Real(uint32_t ms) const;
  double factor_;
  std::chrono::steady_clock::time_point real_start_;
  time_t start_;
};

// Manual time. SleepMs and a wait that times out advance the clock by their duration at once; waits
// without a time-out wait for real. For tests that drive logic from one thread.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(time_t now = 1700000000, uint64_t monotonic_ms = 1000000);
  uint64_t MonotonicMs() override;
  time_t Now() override;
  void SleepMs(uint32_t ms) override;
  bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
               const std::function<bool()>& ready) override;
  void AdvanceMs(uint64_t ms);
  void SetNow(time_t now);

 private:
  std::mutex mu_;
  uint64_t ms_;
  uint64_t now_ms_;  // wall time in ms
};

// Installs a clock for the life of a test scope.
class ScopedClock {
 public:
  explicit ScopedClock(Clock* clock) { SetClock(clock); }
  ~ScopedClock() { SetClock(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace qvnx::sync
