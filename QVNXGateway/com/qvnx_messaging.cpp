/*
 * Turns the send calls of four protocols into one device address text and submits it through the
 * message flow. Each Send method lists its protocol's fields in access entry order; SendOneOff has
 * BuildMessagingAddress check and join them, then passes the address to SubmitComMessage. That
 * last step takes any address, so callers with a ready-made one can use it directly. Checks come
 * before submission, so a refused field or PIN leaves nothing queued.
 */
#include "QVNXGateway/com/qvnx_messaging.h"

#include "QVNXGateway/com/com_flow.h"
#include "QVNXGateway/events/event_writers.h"
#include "common/device/access_entry.h"
#include "common/device/device_address.h"
#include "platform/base/strings.h"

namespace {

constexpr const char* kEntrySeparators = ":;/|~\r\n";
// Unlike entry fields, a PIN text may hold ":" and "|".
constexpr const char* kPinSeparators = "/;~\r\n";

bool HoldsAny(const std::string& text, const char* separators) {
  return text.find_first_of(separators) != std::string::npos;
}

[[nodiscard]] HRESULT SendOneOff(const std::string& from_name, const std::string& to_name, const std::string& protocol,
                   const std::vector<std::string>& fields, const std::string& pin, int32_t characters_per_message,
                   const std::string& message, std::string* id_list) {
  // Tested before the address is built, so a null pointer gives E_POINTER even when a field is bad
  // too.
  if (id_list == nullptr) return E_POINTER;
  std::string address;
  if (!BuildMessagingAddress(protocol, fields, pin, characters_per_message, address)) return E_INVALIDARG;
  return SubmitComMessage(from_name, to_name, address, message, id_list);
}

// The cast matches the argument to %li, since int32_t need not be long.
std::string Long(int32_t v) { return qvnx::base::Format("%li", static_cast<long>(v)); }

}  // namespace

bool BuildMessagingAddress(const std::string& protocol, const std::vector<std::string>& fields,
                           const std::string& pin, int32_t characters_per_message, std::string& address) {
  // Fields are known by position: "SNPP" with "host" and "444" gives "SNPP:host:444". An empty
  // field still adds its colon, so the later ones keep their places, and a ":" inside a field
  // would shift them, hence the check before each join.
  std::string entry = protocol;
  for (const std::string& f : fields) {
    if (HoldsAny(f, kEntrySeparators)) return false;
    entry += ":" + f;
  }
  // find_first_of matches single characters, so the sequence "(126)" needs a search of its own.
  if (HoldsAny(pin, kPinSeparators) || pin.find("(126)") != std::string::npos) return false;
  // A port outside 1-65535 would reach the engine as another port than the one the logs show; an SMPP
  // value longer than its field could never be bound with.
  if (device::CheckAccessEntry(entry) != device::EntryFault::kNone) return false;
  // Only the entry, the PIN and the page length come from the caller; the other parts set here are
  // fixed. The address is written last, so a refusal leaves it as it was.
  device::DeviceAddressParts parts;
  parts.Alphanumeric = true;
  parts.AccessList = entry;
  parts.Pins = pin;
  parts.MaxPageLength = Long(characters_per_message);
  parts.Features = "0";
  parts.MaxPages = "0";
  parts.WeekdayHours = device::kAllHours;
  parts.WeekendHours = device::kAllHours;
  address = device::BuildDeviceAddress(parts);
  return true;
}

HRESULT SubmitComMessage(const std::string& from_name, const std::string& to_name, const std::string& address,
                         const std::string& message, std::string* id_list) {
  if (id_list == nullptr) return E_POINTER;
  // Lives until the function returns, so ClearComMessageFlow cannot finish while SubmitMessage is
  // still using the flow.
  ComFlowUse use;
  // Calls that arrive while the service starts or stops find no message flow: they are refused rather
  // than taken and lost.
  if (use.flow() == nullptr) return kHrServiceNotReady;
  // Collected in a local string, so on failure the caller's id_list keeps its previous contents.
  std::string ids;
  HRESULT hr = use.flow()->SubmitMessage(from_name, to_name, address, message, ids);
  if (SUCCEEDED(hr)) *id_list = ids;
  return hr;
}

HRESULT CQVNXMessaging::SendTAP(const std::string& from_name, const std::string& to_name,
                                const std::string& phone_number, const std::string& port_settings,
                                const std::string& password, int32_t messages_per_call,
                                int32_t characters_per_message, const std::string& pin, const std::string& message,
                                std::string* id_list) {
  // The message count travels as the entry's fourth field, as decimal text: 3 becomes "3".
  return SendOneOff(from_name, to_name, "TAP", {phone_number, port_settings, password, Long(messages_per_call)}, pin,
                    characters_per_message, message, id_list);
}

HRESULT CQVNXMessaging::SendSNPP(const std::string& from_name, const std::string& to_name,
                                 const std::string& address, const std::string& port, int32_t characters_per_message,
                                 const std::string& pin, const std::string& message, std::string* id_list) {
  // The port is a field of its own: an address given as "host:444" is refused for its colon.
  return SendOneOff(from_name, to_name, "SNPP", {address, port}, pin, characters_per_message, message, id_list);
}

HRESULT CQVNXMessaging::SendWCTP(const std::string& from_name, const std::string& to_name,
                                 const std::string& address, const std::string& port, const std::string& path,
                                 int32_t characters_per_message, const std::string& pin, const std::string& message,
                                 std::string* id_list) {
  TraceEvent(kTraceAlways, "SendWCTP");
  // A path keeps its inner "/" in the encoded form the WCTP engine reads back; other separators are
  // refused like those of every field.
  return SendOneOff(from_name, to_name, "WCTP", {address, port, device::EncodeWctpPath(path)}, pin,
                    characters_per_message, message, id_list);
}

HRESULT CQVNXMessaging::SendSMPP(const std::string& from_name, const std::string& to_name,
                                 const std::string& address, const std::string& port, const std::string& username,
                                 const std::string& password, const std::string& system_type,
                                 const std::string& source_address, int32_t characters_per_message,
                                 const std::string& pin, const std::string& message, std::string* id_list) {
  // All six values go through the same separator check, so a username or password holding ":",
  // ";", "/", "|" or "~" gives E_INVALIDARG. Values left empty keep their place in the entry.
  return SendOneOff(from_name, to_name, "SMPP", {address, port, username, password, system_type, source_address},
                    pin, characters_per_message, message, id_list);
}
