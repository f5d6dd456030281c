/*
 * Finds the service's connector object by joining the registry's ADPath with the directory's
 * naming context, then loads its attributes and takes two things from them. The address type comes
 * from the routing list, and the configuration text is picked from the extension name and the
 * delivEITs values. Only the steps up to loading the attributes can fail the whole read.
 */
#include "QVNXGateway/config/connector_object.h"

#include <memory>
#include <optional>

#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/config/registry_readers.h"
#include "common/config/connector_config.h"
#include "common/directory/naming_context.h"
#include "platform/directory/directory.h"

using qvnx::directory::DirectoryObject;
using qvnx::directory::Value;
using qvnx::directory::ValueType;

void OctetsToText(const Value& value, std::string& text) {
  if (value.type == ValueType::kOctets) text = value.text;
  else text.clear();
}

void ReadAddressType(DirectoryObject& object, std::string& address_type) {
  address_type = kDefaultAddressType;
  std::vector<Value> values;
  // The default is already in place here, so an unreadable attribute gives "PAGE" and not the
  // caller's old value.
  if (FAILED(object.GetEx("routingList", values))) return;
  std::vector<std::string> entries;
  for (const Value& v : values) {
    if (v.type == ValueType::kString) entries.push_back(v.text);
  }
  address_type = AddressTypeFromRoutingList(entries);
}

HRESULT ReadConnectorConfiguration(std::string_view service_name, std::string& text, std::string& address_type) {
  std::string naming_context;
  HRESULT hr = GetConfigurationNamingContext(naming_context);
  if (FAILED(hr)) return hr;
  std::string ad_path;
  // Without the value the path stays empty: the open below then fails, and its result is returned.
  (void)ReadADPath(service_name, ad_path);

  std::unique_ptr<DirectoryObject> object;
  hr = qvnx::directory::OpenObject("LDAP://" + ad_path + "," + naming_context, object);
  if (FAILED(hr)) return hr;
  hr = object->GetInfoEx({"extensionName", "routingList", "delivEITs"});
  if (FAILED(hr)) return hr;

  ReadAddressType(*object, address_type);

  std::optional<std::string> extension_name;
  Value value;
  // A missing value or one of another type leaves the optional empty, which keeps it apart from an
  // empty string.
  if (SUCCEEDED(object->Get("extensionName", value)) && value.type == ValueType::kString) {
    extension_name = value.text;
  }
  std::vector<std::string> deliv_eits;
  std::vector<Value> values;
  if (SUCCEEDED(object->GetEx("delivEITs", values))) {
    for (const Value& v : values) {
      // The element is added before the type is checked, so a value that is not octets keeps its
      // place as an empty text.
      OctetsToText(v, deliv_eits.emplace_back());
    }
  }
  text = config::SelectConfigText(extension_name, deliv_eits);
  return S_OK;
}
