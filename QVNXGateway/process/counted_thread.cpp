/*
 * Runs a routine on a detached thread and lets others learn of its end in two ways: through the
 * caller's counters and through an event shared by the handle and the thread. CreateCountedThread
 * prepares the handle and a block of arguments, then moves the block into the new thread, where
 * CountedThreadStart owns it.
 */
#include "QVNXGateway/process/counted_thread.h"

#include <new>
#include <system_error>
#include <thread>

#include "platform/service/fault_guard.h"

namespace {

std::atomic<uint32_t> g_next_id{0x10000};

struct CountedBlock {
  std::atomic<int32_t>* start_counter;
  std::atomic<int32_t>* end_counter;
  uint32_t (*routine)(void*);
  void* argument;
  // Shared ownership keeps the event alive for the final Set even when the caller has already
  // dropped the handle.
  std::shared_ptr<qvnx::sync::Event> done;
};

void CountedThreadStart(std::unique_ptr<CountedBlock> block) {
  if (block->start_counter != nullptr) block->start_counter->fetch_add(1);
  // A fault ends only the routine; the counters and the done event still follow.
  (void)qvnx::service::RunGuarded([&] { block->routine(block->argument); });
  // Counted before the event is set, so whoever returns from a successful Wait already sees this
  // thread in the end counter.
  if (block->end_counter != nullptr) block->end_counter->fetch_add(1);
  block->done->Set();
}

}  // namespace

std::unique_ptr<CountedThreadHandle> CreateCountedThread(std::atomic<int32_t>* start_counter,
                                                         std::atomic<int32_t>* end_counter,
                                                         uint32_t (*routine)(void*), void* argument,
                                                         uint32_t* thread_id) {
  std::unique_ptr<CountedThreadHandle> handle(new (std::nothrow) CountedThreadHandle());
  std::unique_ptr<CountedBlock> block(new (std::nothrow) CountedBlock{start_counter, end_counter, routine, argument, {}});
  if (!handle || !block || routine == nullptr) return nullptr;
  handle->done_ = std::make_shared<qvnx::sync::Event>(qvnx::sync::ResetMode::kManual);
  handle->id_ = g_next_id.fetch_add(1);
  block->done = handle->done_;
  try {
    std::thread(CountedThreadStart, std::move(block)).detach();
  } catch (const std::system_error&) {
    return nullptr;
  }
  if (thread_id != nullptr) *thread_id = handle->id_;
  return handle;
}
