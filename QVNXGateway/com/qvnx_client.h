#pragma once
// CQVNXClient: messages to a device address the caller gives whole, and the group send log (IClient).
//
// SendMessage submits the message with the caller's address unchanged (the call list reports an address
// it cannot parse as an invalid device address, and the message is completed at once). Results as for
// the IMessaging methods (qvnx_messaging.h) without the separator check. LogGroupSend writes the group
// send log: S_OK, E_FAIL when nothing could be written (a group name that is no plain file name, files
// that cannot be written), kHrServiceNotReady without the message flow.

#include <string>

#include "QVNXGateway/com/com_object.h"
#include "common/rpc/qvnx_interfaces.h"

class CQVNXClient final : public ComObject<IClient, IID_IClient> {
 public:
  CQVNXClient() = default;

  HRESULT SendMessage(const std::string& from_name, const std::string& to_name, const std::string& address,
                      const std::string& message, std::string* id_list) override;
  HRESULT LogGroupSend(const std::string& from_name, const std::string& group_name,
                       const std::string& message) override;

 private:
  ~CQVNXClient() override = default;
};
