/*
 * Prepares the values and error texts for creating a device contact and holds the pending one,
 * without writing to the directory itself. CreateDeviceContact passes the result of
 * BuildLegacyExchangeDn on to DeviceContactAttributes and, once the object exists, fills Pending()
 * for the sheet. CreationErrorText has to run on the failing thread before its next directory
 * call, because it reads that thread's last extended error.
 */
#include "QVNXRecipMgmt/device_contact.h"

#include "common/errors/error_text.h"
#include "platform/base/strings.h"

namespace qvnxrecipmgmt {

using qvnx::directory::Attribute;
using qvnx::directory::Value;

std::string BuildLegacyExchangeDn(const std::string& group_dn, const std::string& group_text,
                                  const std::string& alias) {
  if (!group_dn.empty()) return group_dn + "/cn=Recipients/cn=" + alias;
  // "Org/Group" with alias "dev1" gives "/o=Org/ou=Group/cn=Recipients/cn=dev1", while "Group" and
  // "/Group" both give "".
  const size_t slash = group_text.find('/');
  if (slash == std::string::npos || slash == 0) return "";
  return "/o=" + group_text.substr(0, slash) + "/ou=" + group_text.substr(slash + 1) + "/cn=Recipients/cn=" + alias;
}

std::vector<Attribute> DeviceContactAttributes(const std::string& display_name, const std::string& alias,
                                               const std::string& address_type, const std::string& legacy_dn) {
  std::vector<Attribute> attributes = {
      {"objectClass", {Value::String("contact")}},
      {"displayName", {Value::String(display_name)}},
      {"mailNickname", {Value::String(alias)}},
      {"targetAddress", {Value::String(address_type + ":new")}},
      {"proxyAddresses", {Value::String(address_type + ":new")}},
      {"extensionName", {Value::String("QVNX")}},
  };
  if (!legacy_dn.empty()) attributes.push_back({"legacyExchangeDN", {Value::String(legacy_dn)}});
  return attributes;
}

PendingContact& Pending() {
  static PendingContact pending;
  return pending;
}

std::string CreationErrorText(uint32_t code) {
  const std::string plain = qvnx::base::Format("Error Code %x was returned.", code);
  // The facility sits in bits 16 to 28: 0x80072030 gives 7 and goes on to the system text,
  // 0x80004002 gives 0 and stops here.
  if (((code >> 16) & 0x1FFF) != 7) return plain;
  std::string text;
  if (!SystemMessageText(code, text)) text = plain;
  uint32_t extended = 0;
  std::string extended_text, provider;
  if (qvnx::directory::GetLastExtendedError(extended, extended_text, provider) && extended != 13 &&
      !extended_text.empty()) {
    text += "\r\n\r\nExtended Error Data: " + provider + ", " + extended_text;
  }
  return text;
}

}  // namespace qvnxrecipmgmt
