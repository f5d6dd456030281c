#pragma once
// The intake of MTS-OUT: a handler thread reads the folder's contents table (PR_ENTRYID only) through
// its workers in batches of up to `rowsPerQuery` rows; when the folder is empty a worker waits for the
// new-mail notification of the store (or the stop), then reads the table again from the beginning. Each
// batch goes to the batch callback (ProcessMtsOutBatch).
//
// The handler ends when its workers end; a worker ends when the stop is requested. A failure of the
// handler itself (contents table, columns, worker start) or of a worker's reading of the folder stops
// the service with exit code 1359 (the worker's with an error event).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/hresult.h"
#include "platform/mapi/table.h"

struct NewMailHandlerBlock {
  int32_t suppressBatch = 0;           // 1: the batch callback sees no rows
  std::string addressType;
  int32_t firstArgument = 0;
  uint32_t waitMs = 0xFFFFFFFF;        // INFINITE: wait for the new-mail notification
  int32_t rowsPerQuery = 1000;
  int32_t workerCount = 1;
  int32_t workerIndex = 0;
  std::string folderName;
  qvnx::mapi::RowSet rows;             // the current batch (the worker's)
  std::shared_ptr<qvnx::mapi::Table> table;  // MTS-OUT's contents table, shared by the workers
  uint32_t (*batch)(NewMailHandlerBlock& block) = nullptr;
};

// Starts the handler thread. E_FAIL when it cannot be started; E_UNEXPECTED when one is running.
[[nodiscard]] HRESULT StartNewMailHandler(int32_t firstArgument, uint32_t waitMs, int32_t rowsPerQuery, int32_t workerCount,
                            const std::string& addressType, const std::string& folderName,
                            uint32_t (*batch)(NewMailHandlerBlock& block));

// Waits without a time limit for the handler thread (when one was started). S_OK.
[[nodiscard]] HRESULT WaitForNewMailHandler();

// Up to `rowsPerQuery` rows of `table`; S_OK only with at least one row. Waits while the folder is
// empty (see above); GW_E_END_OF_LIST (0x800B0002) when the stop is requested. Serialised between the
// workers by the new-mail list lock.
[[nodiscard]] HRESULT HrGetNewMailList(qvnx::mapi::Table& table, int32_t rowsPerQuery, uint32_t waitMs, qvnx::mapi::RowSet& rows);
