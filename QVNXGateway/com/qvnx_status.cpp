/*
 * Copies the gateway's call list into rows that one object owns, and answers by index from those
 * rows alone. Snapshot builds the new rows without the lock and swaps them in under m_lock, which
 * GetCount and GetCall also take, so a reader sees the old rows or the new ones, never a mixture.
 */
#include "QVNXGateway/com/qvnx_status.h"

#include "QVNXGateway/com/com_flow.h"
#include "common/device/access_entry.h"

HRESULT CQVNXStatus::Snapshot() {
  std::vector<std::optional<ComCallRow>> calls;
  {
    // The flow is held for this block only, because clearing the flow waits for calls that still
    // use it.
    ComFlowUse use;
    HRESULT hr = use.flow() != nullptr ? use.flow()->SnapshotCalls(calls) : S_FALSE;
    // A queue that could not be read is no empty queue: the caller hears of it, the last snapshot stays.
    if (FAILED(hr)) return hr;
    if (hr != S_OK) calls.clear();
  }
  std::vector<std::unique_ptr<StatusRow>> rows;
  rows.reserve(calls.size());
  for (const std::optional<ComCallRow>& call : calls) {
    if (!call) {
      // A null row keeps later indexes in step with the call list: with the second of three
      // records missing, the third is still index 2.
      rows.emplace_back();
      continue;
    }
    auto row = std::make_unique<StatusRow>();
    // The queue view shows which entry is tried, never its secret.
    row->AccessEntry = device::MaskAccessEntry(call->AccessEntry);
    row->Port = call->Port;
    row->PageCount = call->PageCount;
    row->Type = call->Alphanumeric;
    rows.push_back(std::move(row));
  }
  std::lock_guard<std::mutex> g(m_lock);
  m_rows = std::move(rows);
  return S_OK;
}

HRESULT CQVNXStatus::GetCount(int32_t* count) {
  if (count == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> g(m_lock);
  *count = static_cast<int32_t>(m_rows.size());
  return S_OK;
}

HRESULT CQVNXStatus::GetCall(int index, std::string* address, std::string* port, int32_t* page_count,
                             int32_t* type) {
  if (address == nullptr || port == nullptr || page_count == nullptr || type == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> g(m_lock);
  if (index < 0 || static_cast<size_t>(index) >= m_rows.size()) return kGetCallNoSuchRow;
  const StatusRow* row = m_rows[static_cast<size_t>(index)].get();
  if (row == nullptr) return kGetCallEmptyRow;
  *address = row->AccessEntry;
  *port = row->Port;
  *page_count = row->PageCount;
  *type = row->Type;
  return S_OK;
}
