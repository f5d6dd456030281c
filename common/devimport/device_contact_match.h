#pragma once
// Before an import row creates a device contact: the objects of the directory that the new contact
// would take the place of or double. A contact renamed since the list was written (its cn no longer
// its display name) is found by its alias or legacy DN in the row's container and is updated instead
// of being made a second time; a device contact elsewhere that holds the row's address among its
// proxy addresses makes the row fail, as two devices with one address would take each other's pages.
//
// One search of the domain; runs on the caller's thread.

#include <string>
#include <vector>

#include "platform/directory/directory.h"

namespace devimport {

// What identifies the row's device: its container (a DN as the directory writes it), display name
// (the contact's cn), alias (mailNickname), legacy DN and address; an empty alias or legacy DN
// identifies nothing.
struct RowIdentity {
  std::string containerDn;
  std::string displayName;
  std::string alias;
  std::string legacyExchangeDn;
  std::string targetAddress;
};

struct FoundContact {
  std::string dn;
  std::string cn;
  std::vector<qvnx::directory::Attribute> stored;  // DeviceContactStateAttributes as read
  bool named = false;                               // the object CN=<display name> in the container
};

struct RowContacts {
  // The device contacts in the container that are the row's: the one of its name first, then those
  // holding its alias or legacy DN (compared without regard to case).
  std::vector<FoundContact> own;
  // An object of the row's name in the container that is not a device contact.
  bool namedOther = false;
  // The DNs of other device contacts that hold the row's address as a proxy address.
  std::vector<std::string> holders;
};

// Searches below `basePath` ("LDAP://" + the domain's DN). S_OK, or the failing search's result.
HRESULT FindRowContacts(const std::string& basePath, const RowIdentity& row, RowContacts& out);

}  // namespace devimport
