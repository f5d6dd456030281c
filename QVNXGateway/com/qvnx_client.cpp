#include "QVNXGateway/com/qvnx_client.h"

#include "QVNXGateway/com/com_flow.h"
#include "QVNXGateway/com/qvnx_messaging.h"
#include "common/device/device_address.h"

namespace {

// Whether the address holds an access entry that cannot be used. The PINs are not looked at, so the
// compiled table serves.
bool HoldsBadEntry(const std::string& address) {
  device::DeviceCallFields call;
  device::DevicePageFields page;
  return device::ParseDeviceAddress(address, call, page, device::CompiledPinScrambleTable()) ==
         device::AddressStatus::kBadEntry;
}

}  // namespace

HRESULT CQVNXClient::SendMessage(const std::string& from_name, const std::string& to_name,
                                 const std::string& address, const std::string& message, std::string* id_list) {
  if (id_list == nullptr) return E_POINTER;
  if (HoldsBadEntry(address)) return E_INVALIDARG;
  return SubmitComMessage(from_name, to_name, address, message, id_list);
}

HRESULT CQVNXClient::LogGroupSend(const std::string& from_name, const std::string& group_name,
                                  const std::string& message) {
  ComFlowUse use;
  if (use.flow() == nullptr) return kHrServiceNotReady;
  // A send that was not logged is not reported as logged.
  return use.flow()->LogGroupSend(from_name, group_name, message) ? S_OK : E_FAIL;
}
