#pragma once
// Giving up long waits when the program stops. A thread that does work a stop should cut short (a
// delivery engine's call) names the program's stop event for its own waits with a CancelScope; the
// connects, transfers and reply waits below it (the platform layers and the engines) look at
// CancelRequested() at least every kCancelPollMs and end early, as if they had timed out, once the
// event is set. Threads without a scope (the default) never see a cancel, so work that must still be
// done during a stop (final reports, logoff) is not cut short.
//
// Thread-safety: the scope is per thread; the event is read under its own lock (event.h).

#include <cstdint>

#include "platform/sync/event.h"

namespace qvnx::sync {

// The longest a cancellable wait goes without looking at CancelRequested().
inline constexpr uint32_t kCancelPollMs = 100;

// True when the calling thread's cancel event is set.
bool CancelRequested();
// True when the calling thread has a cancel event (its waits must look at it now and then).
bool CancelScopeSet();
// The calling thread's cancel event (not owned), or nullptr: for a helper thread that cuts short a
// wait the calling thread cannot look up from (see platform/mail/transfer_cut.h).
Event* CancelEvent();

// Waits `ms` of the clock, or less when the calling thread's cancel event is (or becomes) set; true
// when it was cancelled.
bool SleepUnlessCancelled(uint32_t ms);

// Names `event` (not owned; nullptr: none) as the calling thread's cancel event while it lives; the
// earlier one comes back at its end. Scopes nest.
class CancelScope {
 public:
  explicit CancelScope(Event* event);
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

 private:
  Event* previous_;
};

}  // namespace qvnx::sync
