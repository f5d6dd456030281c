#pragma once
// PageStatus: the 32-bit signed status of one recipient of a message. The call list points each page
// at its recipient's status; the delivery engines write it (without a lock, from their call thread),
// the call workers and the message completion read and change it. The cell is atomic so that these
// threads never race on it.

#include <atomic>
#include <cstdint>

enum PageStatus : int32_t {
  kPagePending = -2,          // a call still has to deliver it
  kPageSent = 0,
  kPageFailed = -1,
  kPageDelayed = -3,          // retry later: keeps the message held
  kPageAlreadyReported = -4,  // finished in an earlier pass of a held message
  kPageOutsideHours = 4,      // outside the device's delivery hours
  kPageInvalidAddress = 32,   // invalid device address
  // Any other value is the event id of the failure and counts as failed.
};

// The cell that holds one recipient's PageStatus (plain loads and stores work: `*status = kPageSent`).
using PageStatusCell = std::atomic<int32_t>;
