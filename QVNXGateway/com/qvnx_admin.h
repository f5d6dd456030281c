#pragma once
// CQVNXAdmin: administration requests (IQVNXAdmin).
// - ConfigurationRefresh: S_OK, changes nothing (configuration changes take effect at the next start).
// - RemindersRefreshPersonList: starts the reminder manager's directory scan when the service has one
//   (Exchange mode); S_OK either way.

#include "QVNXGateway/com/com_object.h"
#include "common/rpc/qvnx_interfaces.h"

class CQVNXAdmin final : public ComObject<IQVNXAdmin, IID_IQVNXAdmin> {
 public:
  CQVNXAdmin() = default;

  HRESULT ConfigurationRefresh() override;
  HRESULT RemindersRefreshPersonList() override;

 private:
  ~CQVNXAdmin() override = default;
};
