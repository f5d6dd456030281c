#include "QVNXGateway/exchange/smtp_address.h"

#include <memory>

#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/trace_categories.h"
#include "QVNXGateway/exchange/gateway_mapi_objects.h"
#include "QVNXGateway/exchange/mail_submission.h"
#include "QVNXGateway/log/address_mask.h"
#include "common/device/device_address.h"
#include "platform/base/strings.h"
#include "platform/mapi/prop_tags.h"

namespace mapi = qvnx::mapi;

namespace {

void Trace(std::string_view text) { TraceEvent(kTraceService, text); }

// The proxy addresses of the address book entry `id`; empty when it cannot be opened or has none.
std::vector<std::string> ProxyAddresses(mapi::AddrBook& addressBook, const mapi::EntryId& id) {
  uint32_t type = 0;
  std::shared_ptr<mapi::MapiObject> entry;
  if (FAILED(addressBook.OpenEntry(id, 0, type, entry)) || !entry) return {};
  mapi::PropList props;
  if (FAILED(entry->GetProps({mapi::PR_EMS_AB_PROXY_ADDRESSES}, 0, props))) return {};
  const mapi::PropValue* proxies = mapi::FindProp(props, mapi::PR_EMS_AB_PROXY_ADDRESSES);
  return proxies != nullptr ? proxies->mv : std::vector<std::string>{};
}

// A proxy address for a trace: the address of one of the connector's type is a device address, whose
// access-entry secrets are masked.
std::string MaskedProxy(const std::string& proxy) {
  const size_t colon = proxy.find(':');
  if (colon == std::string::npos ||
      !qvnx::base::EqualsNoCase(std::string_view(proxy).substr(0, colon), Configuration().AddressType)) {
    return proxy;
  }
  return proxy.substr(0, colon + 1) + device::MaskDeviceAddress(std::string_view(proxy).substr(colon + 1));
}

}  // namespace

HRESULT MAPI_GetSMTPAddress(const std::string& displayName, std::string& result) {
  Trace("POPWEASEL1");
  Trace(logtext::MaskAddressText(displayName));
  std::shared_ptr<mapi::AddrBook> addressBook = GetGatewayAddressBook();
  mapi::AdrList resolved;
  // An Exchange sender comes as its directory address ("[EX:dn]"), which no display name matches.
  const std::string dn = DirectoryAddress(displayName);
  HRESULT hr = !addressBook   ? E_UNEXPECTED
               : dn.empty() ? ResolveDisplayName(*addressBook, displayName, resolved)
                            : ResolveAddress("EX:" + dn, resolved);
  if (SUCCEEDED(hr)) {
    Trace("POPWEASEL2");
    for (const mapi::PropValue& prop : resolved.front()) {
      if (prop.tag != mapi::PR_ENTRYID) continue;
      Trace("PR_ENTRYID");
      for (const std::string& proxy : ProxyAddresses(*addressBook, prop.s)) {
        Trace(MaskedProxy(proxy));
        // Only the upper-case prefix marks the primary address; "smtp:" ones are secondary.
        if (proxy.size() >= 5 && proxy.compare(0, 5, "SMTP:") == 0) result = proxy.substr(5);
      }
      Trace(result);
    }
  }
  Trace("MAPI_GetSMTPAddress: Clean Up A");
  Trace("MAPI_GetSMTPAddress: Clean Up B");
  Trace("MAPI_GetSMTPAddress: Clean Up C");
  Trace("MAPI_GetSMTPAddress: Clean Up D");
  Trace("MAPI_GetSMTPAddress: Clean Up E");
  return SUCCEEDED(hr) ? S_OK : hr;
}
