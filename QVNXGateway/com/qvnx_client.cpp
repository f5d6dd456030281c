#include "QVNXGateway/com/qvnx_client.h"

#include "QVNXGateway/com/com_flow.h"
#include "QVNXGateway/com/qvnx_messaging.h"

HRESULT CQVNXClient::SendMessage(const std::string& from_name, const std::string& to_name,
                                 const std::string& address, const std::string& message, std::string* id_list) {
  return SubmitComMessage(from_name, to_name, address, message, id_list);
}

HRESULT CQVNXClient::LogGroupSend(const std::string& from_name, const std::string& group_name,
                                  const std::string& message) {
  ComFlowUse use;
  if (use.flow() == nullptr) return kHrServiceNotReady;
  // A send that was not logged is not reported as logged.
  return use.flow()->LogGroupSend(from_name, group_name, message) ? S_OK : E_FAIL;
}
