/*
 * Answers administration requests; the refresh holds its ComFlowUse until StartReminderScan
 * returns.
 */
#include "QVNXGateway/com/qvnx_admin.h"

#include "QVNXGateway/com/com_flow.h"

HRESULT CQVNXAdmin::ConfigurationRefresh() { return S_OK; }

HRESULT CQVNXAdmin::RemindersRefreshPersonList() {
  ComFlowUse use;
  if (use.flow() != nullptr) use.flow()->StartReminderScan();
  return S_OK;
}
