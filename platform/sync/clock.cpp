/*
 * Supplies time through one process-wide clock pointer: callers reach the installed Clock by
 * GetClock(), and a null pointer selects the built-in system clock. The system and scaled clocks
 * block on real time, the scaled one dividing each duration by its factor. The fake clock adds
 * durations to its own counters and blocks only in an unlimited wait.
 */
#include "platform/sync/clock.h"

#include <atomic>
#include <thread>

namespace qvnx::sync {

namespace {

SystemClock g_system_clock;
std::atomic<Clock*> g_clock{nullptr};

}  // namespace

Clock& GetClock() {
  Clock* c = g_clock.load(std::memory_order_acquire);
  return c != nullptr ? *c : g_system_clock;
}

// The release store pairs with the acquire load in GetClock(), so a thread that sees the new
// pointer also sees the clock it points to fully built.
void SetClock(Clock* clock) { g_clock.store(clock, std::memory_order_release); }

uint64_t SystemClock::MonotonicMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

time_t SystemClock::Now() { return std::time(nullptr); }

void SystemClock::SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool SystemClock::WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
                          const std::function<bool()>& ready) {
  // kInfinite needs its own branch: taken as a number it would end the wait after about 49.7 days.
  if (ms == kInfinite) {
    cv.wait(lock, ready);
    return true;
  }
  return cv.wait_for(lock, std::chrono::milliseconds(ms), ready);
}

// A factor of zero or less becomes 1, which keeps the division in Real() valid.
ScaledClock::ScaledClock(double factor, time_t start)
    : factor_(factor > 0 ? factor : 1), real_start_(std::chrono::steady_clock::now()),
      start_(start != 0 ? start : std::time(nullptr)) {}

// Converts clock milliseconds to real nanoseconds: 60000 ms at factor 1000 is 6e10 / 1000 = 6e7
// ns, or 60 ms real.
std::chrono::nanoseconds ScaledClock::Real(uint32_t ms) const {
  return std::chrono::nanoseconds(static_cast<int64_t>(static_cast<double>(ms) * 1e6 / factor_));
}

uint64_t ScaledClock::MonotonicMs() {
  auto real = std::chrono::steady_clock::now() - real_start_;
  double ms = std::chrono::duration<double, std::milli>(real).count() * factor_;
  return 1000000 + static_cast<uint64_t>(ms);
}

time_t ScaledClock::Now() {
  auto real = std::chrono::steady_clock::now() - real_start_;
  return start_ + static_cast<time_t>(std::chrono::duration<double>(real).count() * factor_);
}

void ScaledClock::SleepMs(uint32_t ms) { std::this_thread::sleep_for(Real(ms)); }

bool ScaledClock::WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
                          const std::function<bool()>& ready) {
  if (ms == kInfinite) {
    cv.wait(lock, ready);
    return true;
  }
  return cv.wait_for(lock, Real(ms), ready);
}

FakeClock::FakeClock(time_t now, uint64_t monotonic_ms)
    : ms_(monotonic_ms), now_ms_(static_cast<uint64_t>(now) * 1000) {}

uint64_t FakeClock::MonotonicMs() {
  std::lock_guard<std::mutex> g(mu_);
  return ms_;
}

time_t FakeClock::Now() {
  std::lock_guard<std::mutex> g(mu_);
  return static_cast<time_t>(now_ms_ / 1000);
}

void FakeClock::SleepMs(uint32_t ms) { AdvanceMs(ms); }

bool FakeClock::WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
                        const std::function<bool()>& ready) {
  if (ready()) return true;
  if (ms == kInfinite) {
    cv.wait(lock, ready);
    return true;
  }
  // A finite wait never blocks on `cv`: time jumps by the whole time-out and the condition is
  // checked once more, with `lock` held throughout.
  AdvanceMs(ms);
  return ready();
}

void FakeClock::AdvanceMs(uint64_t ms) {
  std::lock_guard<std::mutex> g(mu_);
  ms_ += ms;
  now_ms_ += ms;
}

// Moves wall time only; the monotonic count stays, so intervals being measured are not disturbed.
void FakeClock::SetNow(time_t now) {
  std::lock_guard<std::mutex> g(mu_);
  now_ms_ = static_cast<uint64_t>(now) * 1000;
}

}  // namespace qvnx::sync
