#pragma once
// CQVNXClient: messages to a device address the caller gives whole, and the group send log (IClient).
//
// SendMessage submits the message with the caller's address unchanged (the call list reports an address
// it cannot parse as an invalid device address, and the message is completed at once). An address
// whose kind and fields read but that holds an access entry that cannot be used (ParseDeviceAddress
// gives kBadEntry: an entry with ":" that names no protocol, a port outside 1-65535, an SMPP value
// longer than its field) is refused with E_INVALIDARG and nothing is submitted. Results otherwise as
// for the IMessaging methods (qvnx_messaging.h) without the separator check. LogGroupSend writes the group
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
