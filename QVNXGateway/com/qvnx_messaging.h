#pragma once
// CQVNXMessaging: messages to a device described by the caller's own access settings (IMessaging).
// Each method builds a one-off alphanumeric DeviceAddress
//   "A/" <access entry> "/" <pin> "///" <characters_per_message> "/0/0/ffffff/ffffff"
// whose one access entry is, fields joined by ":",
//   SendTAP  "TAP"  phone_number port_settings password messages_per_call
//   SendSNPP "SNPP" address port
//   SendWCTP "WCTP" address port path          (path stored as device/access_entry.h encodes it)
//   SendSMPP "SMPP" address port username password system_type source_address
// and submits the message through the message flow (com_flow.h).
//
// The caller's texts become part of the address, so a text that holds a separator of the address or of
// the entry would reshape it (another field, another entry, another PIN). Such calls are refused with
// E_INVALIDARG and nothing is submitted: in entry fields ":", ";", "/", "|" (older lists read it as ":"),
// "~", CR and LF (a WCTP path may hold "/", which is encoded); in the pin "/", ";", "~", "(126)" (read as
// "~"), CR and LF. So is an entry that device::CheckAccessEntry finds unusable: a port outside 1-65535,
// an SMPP user name, password or system type longer than SMPP allows (15, 8, 12 characters).
// from_name, to_name and message are not part of the address and pass as they are.
//
// Results: S_OK with the id list (empty when no message was made, e.g. for an address the call list
// finds invalid); E_INVALIDARG as above; E_POINTER for a null id_list; kHrServiceNotReady when the
// service's message flow does not exist (start-up, stop); the flow's failure when it could not take the
// message.

#include <string>
#include <vector>

#include "QVNXGateway/com/com_object.h"
#include "common/rpc/qvnx_interfaces.h"

class CQVNXMessaging final : public ComObject<IMessaging, IID_IMessaging> {
 public:
  CQVNXMessaging() = default;

  HRESULT SendTAP(const std::string& from_name, const std::string& to_name, const std::string& phone_number,
                  const std::string& port_settings, const std::string& password, int32_t messages_per_call,
                  int32_t characters_per_message, const std::string& pin, const std::string& message,
                  std::string* id_list) override;
  HRESULT SendSNPP(const std::string& from_name, const std::string& to_name, const std::string& address,
                   const std::string& port, int32_t characters_per_message, const std::string& pin,
                   const std::string& message, std::string* id_list) override;
  HRESULT SendWCTP(const std::string& from_name, const std::string& to_name, const std::string& address,
                   const std::string& port, const std::string& path, int32_t characters_per_message,
                   const std::string& pin, const std::string& message, std::string* id_list) override;
  HRESULT SendSMPP(const std::string& from_name, const std::string& to_name, const std::string& address,
                   const std::string& port, const std::string& username, const std::string& password,
                   const std::string& system_type, const std::string& source_address, int32_t characters_per_message,
                   const std::string& pin, const std::string& message, std::string* id_list) override;

 private:
  ~CQVNXMessaging() override = default;
};

// The one-off device address above for an access entry already built; false (nothing built) when a
// field or the pin holds a separator. `fields` are the entry's fields after the protocol word.
bool BuildMessagingAddress(const std::string& protocol, const std::vector<std::string>& fields,
                           const std::string& pin, int32_t characters_per_message, std::string& address);

// Submits a message with one recipient through the message flow (shared with CQVNXClient::SendMessage).
[[nodiscard]] HRESULT SubmitComMessage(const std::string& from_name, const std::string& to_name, const std::string& address,
                         const std::string& message, std::string* id_list);
