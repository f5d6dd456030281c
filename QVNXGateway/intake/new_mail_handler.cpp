/*
 * Runs the intake on two levels of threads. StartNewMailHandler starts a handler thread, which
 * opens the contents table, starts the workers and waits for them; each worker alternates between
 * fetching rows and passing them to the batch callback. Every thread owns a heap block of its own,
 * while the table inside is shared. A failure inside a thread is not returned to the caller but
 * ends in StopWithFailure.
 */
#include "QVNXGateway/intake/new_mail_handler.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <mutex>
#include <vector>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/message_ids.h"
#include "QVNXGateway/events/trace_categories.h"
#include "QVNXGateway/exchange/gateway_mapi_objects.h"
#include "QVNXGateway/process/counted_thread.h"
#include "QVNXGateway/process/process_state.h"
#include "QVNXGateway/process/service_process.h"
#include "platform/base/strings.h"
#include "platform/sync/clock.h"
#include "platform/mapi/prop_tags.h"

namespace mapi = qvnx::mapi;

namespace {

constexpr uint32_t kCounterPollMs = 50;

// The handler thread's handle and the counters of its workers.
IntakeState& State() { return Process().intake; }

void StopWithFailure() {
  // The exit code goes in before the signal, so it is already set when the stop is noticed.
  SetServiceExitCode(kExitInternalError, 0);
  SignalServiceStop();
}

// Whether the stop was requested (or the service's events are gone, as after the stop).
bool StopRequested() {
  qvnx::sync::Event* stop = GetStopEvent();
  return stop == nullptr || stop->IsSet();
}

uint32_t NewMailWorker(void* argument) {
  // Takes over the block that StartWorkers released, so it is freed on return.
  std::unique_ptr<NewMailHandlerBlock> block(static_cast<NewMailHandlerBlock*>(argument));
  HRESULT hr = S_OK;
  while (SUCCEEDED(hr = HrGetNewMailList(*block->table, block->rowsPerQuery, block->waitMs, block->rows))) {
    // The callback's result is not used: only a failed fetch ends the loop.
    if (block->batch != nullptr) block->batch(*block);
    block->rows.clear();
  }
  // Without intake the service would run on doing nothing: a failure other than the stop stops it.
  if (hr != mapi::GW_E_END_OF_LIST && !StopRequested()) {
    const std::string text = qvnx::base::Format(
        "The intake of MTS-OUT failed: the folder could not be read (error 0x%08lx). The service stops.",
        static_cast<unsigned long>(static_cast<uint32_t>(hr)));
    ReportErrorEvent(kEventText, text.c_str());
    StopWithFailure();
  }
  return 0;
}

// Waits, polling, until the counter has moved `count` times past `base`. Polled in short steps, so that
// the stop of the service does not wait for a long poll interval.
void WaitForCounter(const std::atomic<int32_t>& counter, int32_t base, int32_t count) {
  while (counter.load() - base < count) std::this_thread::sleep_for(std::chrono::milliseconds(kCounterPollMs));
}

// Starts the workers; the number started in `started`.
[[nodiscard]] HRESULT StartWorkers(const NewMailHandlerBlock& block, int32_t& started) {
  started = 0;
  for (int32_t i = 0; i < block.workerCount; ++i) {
    // The copy shares the table through its shared_ptr but has its own `rows`, so workers do not
    // overwrite each other's batch.
    auto copy = std::make_unique<NewMailHandlerBlock>(block);
    copy->workerIndex = i;
    copy->rows.clear();
    NewMailHandlerBlock* raw = copy.release();
    if (!CreateCountedThread(&State().workers_started, &State().workers_ended, NewMailWorker, raw, nullptr)) {
      // No thread took the block over, so it still has to be freed here.
      delete raw;
      return E_FAIL;
    }
    ++started;
  }
  return S_OK;
}

uint32_t NewMailHandlerThread(void* argument) {
  std::unique_ptr<NewMailHandlerBlock> block(static_cast<NewMailHandlerBlock*>(argument));
  HRESULT hr = E_FAIL;
  std::shared_ptr<mapi::Folder> mtsOut = GetMtsOutFolder();
  if (mtsOut) hr = mtsOut->GetContentsTable(mapi::MAPI_DEFERRED_ERRORS, block->table);
  // TBL_BATCH lets the table put this call off, so a column error may show only at a worker's
  // first read.
  if (SUCCEEDED(hr)) hr = block->table->SetColumns({mapi::PR_ENTRYID}, mapi::TBL_BATCH);
  if (SUCCEEDED(hr)) hr = CheckPauseOrStop();
  if (SUCCEEDED(hr)) {
    IntakeState& s = State();
    // The waits count from these values, which must be read before the first worker starts. With 3
    // workers ended earlier and 2 started now, the second wait is over when `workers_ended`
    // reaches 5.
    const int32_t startedBase = s.workers_started.load(), endedBase = s.workers_ended.load();
    int32_t started = 0;
    hr = StartWorkers(*block, started);
    if (started > 0) {
      WaitForCounter(s.workers_started, startedBase, started);
      WaitForCounter(s.workers_ended, endedBase, started);
    }
  }
  block->table.reset();
  if (FAILED(hr)) {
    TraceEvent(kTraceService, "NewMailHandlerThread: the intake of MTS-OUT failed");
    StopWithFailure();
  }
  return 0;
}

}  // namespace

HRESULT StartNewMailHandler(int32_t firstArgument, uint32_t waitMs, int32_t rowsPerQuery, int32_t workerCount,
                            const std::string& addressType, const std::string& folderName,
                            uint32_t (*batch)(NewMailHandlerBlock& block)) {
  IntakeState& s = State();
  std::lock_guard<std::mutex> g(s.handler_lock);
  // A zero wait only asks whether the earlier thread has ended; the handle of an ended one is
  // replaced below.
  if (s.handler && !s.handler->Wait(0)) return E_UNEXPECTED;
  auto block = std::make_unique<NewMailHandlerBlock>();
  block->addressType = addressType;
  block->firstArgument = firstArgument;
  block->waitMs = waitMs;
  block->rowsPerQuery = rowsPerQuery;
  block->workerCount = workerCount;
  block->folderName = folderName;
  block->batch = batch;
  // Once the thread is created it owns the block and may free it at any time, so `raw` is used
  // afterwards only if creation failed.
  NewMailHandlerBlock* raw = block.release();
  s.handler = CreateCountedThread(nullptr, nullptr, NewMailHandlerThread, raw, nullptr);
  if (!s.handler) {
    delete raw;
    return E_FAIL;
  }
  return S_OK;
}

HRESULT WaitForNewMailHandler() {
  std::unique_ptr<CountedThreadHandle> handler;
  {
    IntakeState& s = State();
    std::lock_guard<std::mutex> g(s.handler_lock);
    // The handle is moved out under the lock and waited on outside it, so `handler_lock` is not
    // held for the handler's whole run. A second call finds no handle and returns at once.
    handler = std::move(s.handler);
  }
  if (handler) handler->Wait(qvnx::sync::kInfinite);
  return S_OK;
}
