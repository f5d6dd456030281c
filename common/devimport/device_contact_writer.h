#pragma once
// Writes imported device contacts into the directory: creates a contact or updates the one that
// exists, deletes one, puts the DeviceRecord first into extensionData and the targetAddress among the
// proxyAddresses. Each directory failure is handed to the report sink with the texts the device tools
// show (the sink composes it with ComposeDirectoryError right away, while the thread's extended error
// is the failing call's), and the row's work ends or goes on as the import rules say.
//
// Only device contacts are changed: an existing object in a row's place that is not a contact marked
// as one (device_contact_mark.h) is neither updated nor deleted (the row fails with the row's error
// text).
// Relative names are escaped whole (RFC 4514), and a container that would name another server than the
// configured one is refused.
//
// One writer per import, used on one thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/devimport/import_row.h"
#include "platform/directory/directory.h"

namespace devimport {

// Receives one failure: the failing call's code (0 for none), the operation text and the advice
// ("" for none).
using DirectoryErrorSink = std::function<void(uint32_t code, const std::string& text, const std::string& advice)>;

class DeviceContactWriter {
 public:
  DeviceContactWriter(std::string addressType, DirectoryErrorSink report);

  // Deletes or creates/updates the row's contact. True when nothing was reported.
  bool ImportRow(const DeviceImportRow& row);

  // Reads the existing device contacts of the address type in one paged search, so that a row that
  // changes one of them needs neither an add attempt nor a read of its own. A row takes its contact's
  // state out of this set; any change made otherwise (a contact not in it, a delete) empties the set,
  // so that no row compares against a state that the import itself has changed since. Without the
  // set (the search failed) every row reads its contact as before.
  void ReadExistingContacts();

  // Reports that line `lineNumber` of the list was not read as a device (`why`) and nothing was done
  // for it.
  void RefuseLine(int lineNumber, const std::string& why);

  // Creates the contact CN=<display name> in the container with displayName, mailNickname,
  // targetAddress, proxyAddresses (the address alone), extensionName "QVNX", extensionAttribute1,
  // legacyExchangeDN (left out when empty; so are an empty display name and alias) and extensionData
  // (the record) in one add request. When it exists already (5010), sets those of targetAddress,
  // extensionAttribute1, legacyExchangeDN (when not empty), extensionData (the record first, its other
  // values kept) and proxyAddresses (as SetDeviceProxyAddresses) that differ, in one modify request
  // (reminder settings that the list's two columns show alike count as the same); its display name,
  // alias and mark stay. True when nothing was reported.
  bool CreateOrUpdateDeviceContact(const std::string& container, const std::string& displayName,
                                   const std::string& alias, const std::string& targetAddress,
                                   const std::string& recordText, const std::string& legacyExchangeDn,
                                   const std::string& reminderSettings);

  // Deletes the device contact CN=<display name> in the container. True when done.
  bool DeleteDeviceContact(const std::string& container, const std::string& displayName);

  // extensionData := the record (octets) followed by the contact's values that are not records, in
  // their order. `path` gets "LDAP://" in front unless it begins "LDAP:". True when nothing was
  // reported.
  bool PutDeviceRecord(const std::string& path, const std::string& recordText);

  // The proxy addresses of the writer's address type (the text before the first ":" equal to it,
  // case-sensitive) are replaced by `address`, which stands once, in the place of the first of them;
  // when there was none, `address` is appended; a contact without proxy addresses gets `address`
  // alone. True when nothing was reported.
  bool SetDeviceProxyAddresses(const std::string& path, const std::string& address);

 private:
  void Report(uint32_t code, const std::string& text, const std::string& advice);
  // The bound container, opened once per writer; nullptr (with `hr`) when it cannot be opened.
  qvnx::directory::DirectoryObject* Container(const std::string& container, HRESULT& hr);
  // CreateOrUpdateDeviceContact; with `keepCarriedOf` an existing contact's record keeps its own fields
  // that no column carries (the record and address are built again from `*keepCarriedOf` with them).
  bool WriteContact(const std::string& container, const std::string& displayName, const std::string& alias,
                    const std::string& targetAddress, const std::string& recordText,
                    const std::string& legacyExchangeDn, const std::string& reminderSettings,
                    const device::DeviceRecord* keepCarriedOf);

  // Takes the state of the contact `dn` read by ReadExistingContacts and binds it; false when there is
  // none (or it cannot be bound any more).
  bool TakeExisting(const std::string& dn, std::unique_ptr<qvnx::directory::DirectoryObject>& object,
                    std::vector<qvnx::directory::Attribute>& stored);

  std::string addressType_;
  DirectoryErrorSink report_;
  std::map<std::string, std::unique_ptr<qvnx::directory::DirectoryObject>> containers_;
  // ReadExistingContacts' contacts by their DN in lower case.
  std::map<std::string, std::vector<qvnx::directory::Attribute>> existing_;
};

// "CN=" followed by the display name escaped as a DN value (RFC 4514).
std::string DeviceRelativeName(const std::string& displayName);

}  // namespace devimport
