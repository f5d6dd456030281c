/*
 * Judges from attribute values already read whether they describe a device contact: the object
 * class and the mark must both hold. Attribute names and HasValue's comparison ignore case, but
 * the mark itself is compared exactly.
 */
#include "common/devimport/device_contact_mark.h"

#include "platform/base/strings.h"

namespace devimport {

namespace dir = qvnx::directory;

// One string "QVNX" passes; no value, a second value, "qvnx" or the same text as octets does not.
bool IsDeviceContactMark(const std::vector<dir::Value>& extensionName) {
  return extensionName.size() == 1 && extensionName[0].type == dir::ValueType::kString &&
         extensionName[0].text == kDeviceContactMark;
}

bool IsDeviceContact(const std::vector<dir::Attribute>& attributes) {
  const std::vector<dir::Value>* mark = ValuesOf(attributes, "extensionName");
  return HasValue(attributes, "objectClass", "contact") && mark != nullptr && IsDeviceContactMark(*mark);
}

const std::vector<std::string>& DeviceContactStateAttributes() {
  static const std::vector<std::string> names = {"objectClass",         "extensionName",    "targetAddress",
                                                 "extensionAttribute1", "legacyExchangeDN", "extensionData",
                                                 "proxyAddresses"};
  return names;
}

// The first attribute with a matching name wins, and the pointer leads into the caller's vector,
// so it must not outlive it.
const std::vector<dir::Value>* ValuesOf(const std::vector<dir::Attribute>& attributes, std::string_view name) {
  for (const dir::Attribute& a : attributes) {
    if (qvnx::base::EqualsNoCase(a.name, name)) return &a.values;
  }
  return nullptr;
}

bool HasValue(const std::vector<dir::Attribute>& attributes, std::string_view name, std::string_view want) {
  const std::vector<dir::Value>* values = ValuesOf(attributes, name);
  if (values == nullptr) return false;
  for (const dir::Value& v : *values) {
    if (qvnx::base::EqualsNoCase(v.text, want)) return true;
  }
  return false;
}

}  // namespace devimport
