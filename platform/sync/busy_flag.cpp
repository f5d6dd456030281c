/*
 * Polls for the flag: one immediate try, then up to max_polls sleeps, each followed by another
 * try.
 */
#include "platform/sync/busy_flag.h"

#include "platform/sync/clock.h"

namespace qvnx::sync {

bool BusyFlag::Acquire(uint32_t max_polls) {
  if (TryAcquire()) return true;
  for (uint32_t i = 0; i < max_polls; ++i) {
    SleepMs(kPollIntervalMs);
    if (TryAcquire()) return true;
  }
  return false;
}

}  // namespace qvnx::sync
