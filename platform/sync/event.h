#pragma once
// Manual- and auto-reset events and waits on several of them, with time-outs measured by the
// installed Clock. All events share one process-wide mutex and condition variable: the programs hold
// few events and set them rarely, and one lock makes "wait for any" simple and exact.
//
// Thread-safety: every operation may be called from any thread.

#include <cstdint>
#include <initializer_list>
#include <span>

#include "platform/sync/clock.h"

namespace qvnx::sync {

enum class ResetMode { kManual, kAuto };

class Event {
 public:
  explicit Event(ResetMode mode = ResetMode::kManual, bool initially_set = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  // True when the event was (or became) set within `timeout_ms`; an auto-reset event is reset by the
  // wait that sees it.
  bool Wait(uint32_t timeout_ms);

 private:
  friend int WaitForAny(std::span<Event* const> events, uint32_t timeout_ms);
  bool TakeLocked();
  const ResetMode mode_;
  bool set_;
};

constexpr int kWaitTimeout = -1;

// Waits until one of `events` is set and returns the lowest index among those set (an auto-reset event
// that is returned is reset), or kWaitTimeout.
int WaitForAny(std::span<Event* const> events, uint32_t timeout_ms);
inline int WaitForAny(std::initializer_list<Event*> events, uint32_t timeout_ms) {
  return WaitForAny(std::span<Event* const>(events.begin(), events.size()), timeout_ms);
}

}  // namespace qvnx::sync
