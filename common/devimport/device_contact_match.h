#pragma once
// Before an import row creates a device contact: the objects of the directory that the new contact
// would take the place of or double. A contact renamed since the list was written (its cn no longer
// its display name) is found by its alias or legacy DN in the row's container and is updated instead
// of being made a second time, but only when it shows the row's display name: a row copied from
// another device's row with a new name and PIN but that device's alias is not that device. A device
// contact elsewhere that holds the row's address among its proxy addresses, or another device contact
// anywhere in the domain that holds an alias or legacy DN the row's own contact does not, makes the row
// fail, as two devices with one address would take each other's pages, and two with one alias or legacy
// DN each other's mail.
//
// One search of the domain; runs on the caller's thread. KnownIdentities spares the search for a row
// that can meet no device contact the import knows of.

#include <optional>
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
  // holding its alias or legacy DN and showing its display name (compared without regard to case).
  std::vector<FoundContact> own;
  // The object of the row's name was found and is not a device contact.
  bool namedOther = false;
  // The other device contacts, anywhere in the domain, that hold the row's alias or legacy DN.
  std::vector<FoundContact> others;
  // The DNs of the remaining device contacts that hold the row's address as a proxy address.
  std::vector<std::string> holders;
};

// Searches below `basePath` ("LDAP://" + the domain's DN). S_OK, or the failing search's result.
HRESULT FindRowContacts(const std::string& basePath, const RowIdentity& row, RowContacts& out);

// A device contact that holds an alias or legacy DN that a row gives and its own contact does not.
struct IdentityClash {
  std::string dn;
  std::string what;  // "alias" or "legacy DN"
};

// Of the contacts the search found (own and others) but `ownDn` (the row's own contact, "" for none),
// the first that holds the row's alias or legacy DN where `own` (its attributes; nullptr when the row
// makes a new contact) does not hold it.
std::optional<IdentityClash> FindIdentityClash(const RowIdentity& row, const RowContacts& found,
                                               const std::string& ownDn,
                                               const std::vector<qvnx::directory::Attribute>* own);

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
  // Whether a contact other than the one holding `own` may hold the row's alias or legacy DN: one of
  // them that `own` does not hold is among the keys.
  bool MayHoldElsewhere(const RowIdentity& row, const std::vector<qvnx::directory::Attribute>& own) const;

 private:
  bool MayHold(const std::string& key) const;

  std::set<std::string> keys_;
};

}  // namespace devimport
