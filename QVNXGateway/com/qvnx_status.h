#pragma once
// CQVNXStatus: the connection queue for the administration tools (ICallList). Each object keeps its
// own snapshot of the call list: Snapshot replaces it, GetCount and GetCall read only it, never the live
// queue. A lock of the object's own keeps Snapshot, GetCount and GetCall of one object from
// interleaving; the call list itself is copied by the message flow under the dispatch lock (com_flow.h).

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "QVNXGateway/com/com_object.h"
#include "common/rpc/qvnx_interfaces.h"

// One row of a snapshot.
struct StatusRow {
  std::string AccessEntry;  // with its password or security code left empty
  std::string Port;
  int32_t PageCount = 0;
  int32_t Type = 0;  // the call's alphanumeric flag
};

class CQVNXStatus final : public ComObject<ICallList, IID_ICallList> {
 public:
  CQVNXStatus() = default;

  // Replaces the snapshot with a copy of the call list (empty when the message flow does not exist).
  // S_OK; the flow's failure when the list could not be read (the previous snapshot then stays).
  HRESULT Snapshot() override;
  // The number of rows of the last snapshot. E_POINTER for a null count.
  HRESULT GetCount(int32_t* count) override;
  // kGetCallNoSuchRow when no row has `index`, kGetCallEmptyRow when the row holds no record, else the
  // row and S_OK. E_POINTER when an out pointer is null.
  HRESULT GetCall(int index, std::string* address, std::string* port, int32_t* page_count, int32_t* type) override;

 private:
  ~CQVNXStatus() override = default;

  std::mutex m_lock;
  std::vector<std::unique_ptr<StatusRow>> m_rows;  // null: a row that holds no record
};
