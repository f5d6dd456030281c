#pragma once
// Before an import row creates a device contact: the objects of the directory that the new contact
// would take the place of or double. A contact renamed since the list was written (its cn no longer
// its display name) is found by its alias or legacy DN in the row's container and is updated instead
// of being made a second time; a device contact elsewhere that holds the row's address among its
// proxy addresses makes the row fail, as two devices with one address would take each other's pages.
//
// One search of the domain; runs on the caller's thread. KnownIdentities spares the search for a row
// that can meet no device contact the import knows of.

#include <set>
#include <string>
#include <string_view>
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

// What the search of the row's alias, legacy DN and address found.
struct RowContacts {
  // The device contacts in the container that are the row's: the one of its name first, then those
  // holding its alias or legacy DN (compared without regard to case).
  std::vector<FoundContact> own;
  // The object of the row's name was found and is not a device contact.
  bool namedOther = false;
  // The DNs of other device contacts that hold the row's address as a proxy address.
  std::vector<std::string> holders;
};

// Searches below `basePath` ("LDAP://" + the domain's DN). S_OK, or the failing search's result.
HRESULT FindRowContacts(const std::string& basePath, const RowIdentity& row, RowContacts& out);

// `text` as the import compares names, aliases, legacy DNs and addresses, behind a tag that says which
// it is: in lower case without white space, so that texts the server may match as one give one key;
// kAnyRowKey (which meets every key) when it has bytes outside ASCII, which the server matches by rules
// (Unicode folding) this does not follow.
inline constexpr std::string_view kAnyRowKey = "*";
std::string RowKey(char tag, std::string_view text);

// The names, aliases, legacy DNs and proxy addresses that the device contacts of an address type held
// when the import read them, with those the import has written since. A row none of whose keys is
// among them can meet no device contact that FindRowContacts would find.
class KnownIdentities {
 public:
  // A contact read by a search: its cn, mailNickname, legacyExchangeDN and proxyAddresses.
  void AddContact(const std::vector<qvnx::directory::Attribute>& attributes);
  // What a row writes on a contact.
  void AddRow(const RowIdentity& row);
  bool MayMeet(const RowIdentity& row) const;

 private:
  std::set<std::string> keys_;
};

}  // namespace devimport
