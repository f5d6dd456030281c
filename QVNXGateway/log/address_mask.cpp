#include "QVNXGateway/log/address_mask.h"

#include "common/device/device_address.h"

namespace logtext {

namespace {

bool IsDeviceKind(std::string_view text) { return device::KindOf(text) != device::AddressKind::kNone; }

}  // namespace

std::string MaskAddressText(std::string_view text) {
  if (IsDeviceKind(text)) return device::MaskDeviceAddress(text);
  size_t colon = text.find(':');
  if (colon != std::string_view::npos && IsDeviceKind(text.substr(colon + 1)))
    return std::string(text.substr(0, colon + 1)) + device::MaskDeviceAddress(text.substr(colon + 1));
  return std::string(text);
}

}  // namespace logtext
