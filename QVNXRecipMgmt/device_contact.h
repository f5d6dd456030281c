#pragma once
// The new device contact: the values the creation writes, the library's pending contact (created, its
// sheet not yet built) and the error text of the creation's boxes.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/directory/directory.h"

namespace qvnxrecipmgmt {

// legacyExchangeDN of a new device: the group's legacyExchangeDN + "/cn=Recipients/cn=" + alias; else,
// from the group text "org/group" (a "/" after the first character, split at the first "/"),
// "/o=" + org + "/ou=" + group + "/cn=Recipients/cn=" + alias; else "" (not written).
std::string BuildLegacyExchangeDn(const std::string& group_dn, const std::string& group_text,
                                  const std::string& alias);

// The attributes of a new device contact: objectClass "contact", displayName, mailNickname,
// targetAddress (address type + ":new"), proxyAddresses (the same text, so a device contact carries its
// target address among its proxy addresses from the start, also when its sheet is cancelled),
// extensionName "QVNX" and, when not empty, legacyExchangeDN.
std::vector<qvnx::directory::Attribute> DeviceContactAttributes(const std::string& display_name,
                                                                const std::string& alias,
                                                                const std::string& address_type,
                                                                const std::string& legacy_dn);

// The contact created last whose sheet has not been built yet (one per library).
struct PendingContact {
  std::string path;          // "LDAP://" + its distinguished name; "" when none is pending
  std::string display_name;  // the sheet's title
};
PendingContact& Pending();

// The error text of the creation's boxes: for a code of the Win32 facility the system's text of it
// (or "Error Code %x was returned."), followed by the thread's extended directory error when there is
// one (not 13, not empty); for any other code only "Error Code %x was returned.".
std::string CreationErrorText(uint32_t code);

}  // namespace qvnxrecipmgmt
