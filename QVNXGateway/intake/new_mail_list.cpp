/*
 * Blocks until a query of the table gives rows, then returns that one batch. HrGetNewMailList
 * checks for a pause or stop, queries, and after an empty result lets WaitForNewMail hold it back
 * before it rewinds the table and tries again. Success therefore means at least one row; a stop or
 * a table error comes back as a failure with no rows. The list lock, when there is one, is held
 * for the whole call, waits included.
 */
#include <chrono>
#include <thread>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/trace_categories.h"
#include "QVNXGateway/gateway/gateway_startup.h"
#include "QVNXGateway/intake/new_mail_handler.h"
#include "QVNXGateway/process/service_process.h"
#include "platform/base/strings.h"
#include "platform/sync/event.h"

namespace mapi = qvnx::mapi;

namespace {

void Trace(const std::string& text) { TraceEvent(kTraceService, text); }

constexpr uint32_t kInfinite = 0xFFFFFFFF;
constexpr uint32_t kNotifyWaitMs = 60000;
constexpr uint32_t kPollMs = 3000;

// Waits for the stop or the new mail. S_OK to read again, GW_E_END_OF_LIST for the stop.
[[nodiscard]] HRESULT WaitForNewMail(uint32_t& waitMs) {
  qvnx::sync::Event* newMail = GetNewMailEvent();
  qvnx::sync::Event* stop = GetStopEvent();
  if (waitMs == kInfinite && newMail != nullptr && stop != nullptr) {
    Trace("HrGetNewMailList: Waiting for Event Signal");
    int which = qvnx::sync::WaitForAny({stop, newMail}, kNotifyWaitMs);
    Trace("HrGetNewMailList: Signaled");
    Trace(std::to_string(which == qvnx::sync::kWaitTimeout ? 258 : which));
    // Index 0 is the stop because it comes first in the list passed to WaitForAny. New mail (1)
    // and a timeout both mean reading again, so a missed signal delays a message by no more than
    // the 60 seconds of kNotifyWaitMs.
    return which == 0 ? mapi::GW_E_END_OF_LIST : S_OK;
  }
  // Without both events an endless wait turns into a 3-second poll. waitMs refers to the caller's
  // variable, so later waits of the same call poll too.
  if (waitMs == kInfinite) waitMs = kPollMs;
  // Sleep in short steps so that a stop is seen at once.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (std::chrono::steady_clock::now() < until) {
    if (stop != nullptr && stop->Wait(50)) return mapi::GW_E_END_OF_LIST;
    if (stop == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return S_OK;
}

}  // namespace

HRESULT HrGetNewMailList(mapi::Table& table, int32_t rowsPerQuery, uint32_t waitMs, mapi::RowSet& rows) {
  qvnx::sync::CriticalSection* lock = GetNewMailListLock();
  std::unique_lock<std::recursive_mutex> held;
  if (lock != nullptr) held = std::unique_lock<std::recursive_mutex>(*lock);
  Trace("Entering HrGetNewMailList");
  Trace("HrGetNewMailList: START");
  HRESULT hr = S_OK;
  rows.clear();
  while (SUCCEEDED(hr = CheckPauseOrStop())) {
    Trace("HrGetNewMailList: Location 1");
    hr = table.QueryRows(rowsPerQuery, 0, rows);
    if (FAILED(hr)) break;
    Trace("HrGetNewMailList: Location 2");
    if (!rows.empty()) break;
    Trace("HrGetNewMailList: Location 3");
    hr = WaitForNewMail(waitMs);
    if (FAILED(hr)) break;
    Trace("HrGetNewMailList: Location 4");
    // The empty query has left the cursor at the end of the table; the next one must start again
    // from the first row.
    hr = table.SeekRow(mapi::BOOKMARK_BEGINNING, 0, nullptr);
    if (FAILED(hr)) break;
    Trace("HrGetNewMailList: START");
  }
  Trace("HrGetNewMailList: CLEANUP");
  Trace(qvnx::base::HexLower(static_cast<uint32_t>(hr)));
  if (FAILED(hr)) rows.clear();
  return hr;
}
