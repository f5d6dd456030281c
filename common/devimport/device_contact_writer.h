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
// No device is doubled or left unreachable: a row whose contact is not found by its name updates the
// device contact of its container that holds its alias or legacy DN and shows its display name (one
// renamed since the list was written), and is refused when another device contact holds its address,
// when another device contact anywhere in the domain holds its alias or legacy DN and its own contact
// does not, or when it would make a contact without an access list. A row that cannot be written
// (DeviceImportRowFault) is refused before any directory call. Refusals name the row's line and the
// cause, without advice.
//
// The rows of an import are queued (QueueRow): a row's add or modify request is sent without waiting
// for the answers to the rows before it, up to a window of outstanding rows, so that the server is
// never idle while an answer travels. What a row reports and returns is still that of the row written
// alone after the ones before it: each row is finished in list order (its answer taken, its failures
// reported, a failed add of an existing contact followed by the read and modify that
// CreateOrUpdateDeviceContact describes), the thread's extended error is set as that row's own calls
// left it, and a row that may touch what a queued one does (the same name, alias, address or legacy
// DN, compared as the server may compare them), a deletion and a refused row wait for the queued
// rows first. The other calls finish the queued rows before they do anything.
//
// One writer per import, used on one thread.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/devimport/device_contact_match.h"
#include "common/devimport/import_row.h"
#include "platform/directory/directory.h"

namespace devimport {

// Receives one failure: the failing call's code (0 for none), the operation text and the advice
// ("" for none).
using DirectoryErrorSink = std::function<void(uint32_t code, const std::string& text, const std::string& advice)>;

// What an import writes on a contact besides its names.
struct ContactTexts {
  std::string targetAddress;
  std::string recordText;
  std::string reminderSettings;
  std::string legacyExchangeDn;
};

class DeviceContactWriter {
 public:
  DeviceContactWriter(std::string addressType, DirectoryErrorSink report);

  // Deletes or creates/updates the row's contact, with the row's requests sent at once and its outcome
  // taken later, in row order: when the row is finished `before` (optional) is called, then its failures
  // go to the sink, then `done` (optional) receives true when nothing was reported. Rows still queued when the writer is destroyed
  // are neither reported nor counted: Flush first.
  void QueueRow(const DeviceImportRow& row, std::function<void()> before, std::function<void(bool ok)> done);
  // Finishes every queued row, in order.
  void Flush();

  // Reads the existing device contacts (of every address type) in one paged search, so that a row that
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
  // What a row writes on its contact (the texts before an existing contact's own fields are kept).
  struct ContactWrite {
    std::string container;
    std::string displayName;
    std::string alias;
    ContactTexts texts;
    // The row's record when an existing device keeps some of its own fields: those that no column
    // carries (keepCarried, see KeepCarriedFields) or its access list (keepAccessList).
    std::optional<device::DeviceRecord> record = std::nullopt;
    bool keepCarried = false;
    bool keepAccessList = false;
    // The parts of an existing contact's reminder setting that it keeps (see DeviceImportRow).
    bool keepRemindersEnable = false;
    bool keepRemindersFromDn = false;
    int line = 0;  // DeviceImportRow::LineNumber
  };
  // A row's request sent: `then` finishes the row with its answer (more requests and the reports the
  // row's writing goes on with) and returns the row's result (true: nothing reported).
  struct StartedRow {
    std::shared_ptr<qvnx::directory::PendingRequest> request;
    std::function<bool(HRESULT)> then;
  };
  // The names, alias, address and legacy DN of a queued row as compared with the next rows' (see
  // device_row_queue.cpp).
  using RowKeys = std::vector<std::string>;
  struct QueuedRow {
    std::function<void()> before;
    std::function<void(bool)> done;
    RowKeys keys;
    StartedRow started;
  };

  void Report(uint32_t code, const std::string& text, const std::string& advice);
  // The bound container, opened once per writer; nullptr (with `hr`) when it cannot be opened.
  qvnx::directory::DirectoryObject* Container(const std::string& container, HRESULT& hr);

  ContactWrite ContactWriteOf(const DeviceImportRow& row) const;
  // Reports that the row of line `line` (0: none) naming `displayName` was not written, and why.
  void RefuseRow(int line, const std::string& displayName, const std::string& why);
  // Does CreateOrUpdateDeviceContact up to the request that decides the row and sends it; nothing is
  // reported before the returned step. An existing device keeps its own fields as the ContactWrite
  // says (the record and address are built again with them). A contact not known by its name is
  // looked for by its alias and legacy DN first (FindRowContacts), and no contact is made whose
  // address another device contact holds or that would have no access list. No row goes on whose
  // alias or legacy DN another device contact holds and its own does not (FindIdentityClash). Before
  // sending it waits for the queued rows that touch what the row writes (`keys` gets the row's keys).
  StartedRow StartContact(const ContactWrite& w, RowKeys& keys);
  // The row's contact is `object`, whose compared attributes are `stored`: the modify request.
  StartedRow StartUpdate(const ContactWrite& w, std::unique_ptr<qvnx::directory::DirectoryObject> object,
                         const std::vector<qvnx::directory::Attribute>& stored, RowKeys& keys);
  // Neither the name nor the alias or legacy DN found the row's contact: the add request, or the
  // row's refusal.
  StartedRow StartCreate(const ContactWrite& w, qvnx::directory::DirectoryObject& parent, RowKeys& keys);
  // FindRowContacts; a search that found other contacts than the row's own is made again after the
  // queued rows are finished (they may be changing them).
  HRESULT FindRowContactsAfterQueue(const RowIdentity& identity, RowContacts& found);
  // The search found the row's contact (RowContacts::own): the modify request, or the refusal when the
  // alias or legacy DN is ambiguous or held by another device contact.
  StartedRow StartFoundUpdate(const ContactWrite& w, const RowIdentity& identity, RowContacts& found,
                              RowKeys& keys);
  // A row without an access list: the modify request of the device contact of its name, or the row's
  // refusal when there is none.
  StartedRow StartNamedUpdate(const ContactWrite& w, RowKeys& keys);
  // The import changed contacts otherwise than the sets below foresee: both are emptied.
  void Forget();
  // A started row that only reports `why` (RefuseRow) when it is finished.
  StartedRow Refusal(const ContactWrite& w, const std::string& why);
  // A started row that reports the failed search `hr` after `what` (a row's CreateText or ModifyText).
  StartedRow SearchFailure(const std::string& what, HRESULT hr);
  // What FindRowContacts looks for: the row in the container `containerDn` as the directory writes it.
  static RowIdentity IdentityOf(const ContactWrite& w, const std::string& containerDn);
  // The row's add request answered `hr`; its modify request answered `hr`.
  bool Added(const ContactWrite& w, HRESULT hr);
  bool Modified(const ContactWrite& w, HRESULT hr);
  // The texts written on an existing contact whose compared attributes are `stored`; none when the row
  // keeps the contact's access list and the contact has none.
  std::optional<ContactTexts> TextsOn(const ContactWrite& w,
                                      const std::vector<qvnx::directory::Attribute>& stored) const;
  static std::string CreateText(const ContactWrite& w);
  static std::string ModifyText(const ContactWrite& w);

  // Takes the state of the contact `dn` read by ReadExistingContacts and binds it; false when there is
  // none (or it cannot be bound any more).
  bool TakeExisting(const std::string& dn, std::unique_ptr<qvnx::directory::DirectoryObject>& object,
                    std::vector<qvnx::directory::Attribute>& stored);

  // The queue (device_row_queue.cpp). The AwaitRows calls add keys to a row's `keys` and finish the
  // queued rows first when one of them has a key that meets one of the new ones: the row's name
  // (before anything of it is read: a queued row of that name may change it), then what its request
  // writes (before it is sent).
  void AwaitRows(RowKeys& keys, RowKeys more);
  void AwaitRowsNamed(RowKeys& keys, const std::string& displayName);
  void AwaitRowsWriting(RowKeys& keys, const ContactWrite& w, const ContactTexts& texts);
  void FinishOldest();

  std::string addressType_;
  DirectoryErrorSink report_;
  std::map<std::string, std::unique_ptr<qvnx::directory::DirectoryObject>> containers_;
  // ReadExistingContacts' contacts by their DN in lower case.
  std::map<std::string, std::vector<qvnx::directory::Attribute>> existing_;
  // ReadExistingContacts' identities, with those written since; none when not read (or forgotten).
  std::optional<KnownIdentities> known_;
  std::string domainPath_;  // "LDAP://" + the default naming context, once read
  std::deque<QueuedRow> queued_;
};

// "CN=" followed by the display name escaped as a DN value (RFC 4514).
std::string DeviceRelativeName(const std::string& displayName);

}  // namespace devimport
