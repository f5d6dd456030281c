/*
 * Turns import rows into add and modify requests for device contacts, and carries out single
 * deletes and property writes. ReadExistingContacts loads the present contacts into existing_ and
 * their keys into known_; StartContact then updates a loaded contact, or goes through StartCreate,
 * which may search and update what it finds or add a new one. The Start methods return a
 * StartedRow: a request and a `then` handler that takes its result, reports a failure and says
 * whether the row succeeded. The operations that write outside the row queue call Flush first, and
 * the delete and property writes also call Forget, because the loaded states may no longer hold
 * afterwards.
 */
#include "common/devimport/device_contact_writer.h"

#include <memory>
#include <vector>

#include "common/csv/device_csv_import.h"
#include "common/csv/device_list_csv.h"
#include "common/csv/device_search.h"
#include "common/directory/naming_context.h"
#include "common/device/device_record.h"
#include "common/devimport/device_contact_mark.h"
#include "common/devimport/device_contact_match.h"
#include "common/errors/error_text.h"
#include "common/directory/octets.h"
#include "platform/base/strings.h"
#include "platform/directory/directory.h"
#include "platform/directory/directory_errors.h"
#include "platform/directory/dn.h"
#include "platform/directory/filter.h"

namespace devimport {

namespace {

namespace dir = qvnx::directory;

constexpr std::string_view kLdapPrefix = "LDAP://";
const std::string kEncountered = "An error was encountered when attempting to ";

[[nodiscard]] HRESULT NotADeviceContact() { return HRESULT_FROM_WIN32(dir::ERROR_DS_OBJ_CLASS_VIOLATION); }

// The path of a container: "LDAP://" + the name, or "" when the name would be read as another server
// or does not parse.
std::string ContainerPath(const std::string& container) {
  std::string path = std::string(kLdapPrefix) + container;
  dir::AdsPath parsed;
  if (FAILED(dir::ParseAdsPath(path, parsed)) || !parsed.server.empty() || parsed.root_dse) return {};
  return path;
}

[[nodiscard]] HRESULT OpenContainer(const std::string& container, std::unique_ptr<dir::DirectoryObject>& out) {
  std::string path = ContainerPath(container);
  if (path.empty()) return dir::E_ADS_BAD_PATHNAME;
  return dir::OpenObject(path, out);
}

// S_OK when the bound object is a device contact (its compared attributes in `attributes`), else the
// failing read or NotADeviceContact().
[[nodiscard]] HRESULT CheckDeviceContact(dir::DirectoryObject& object, std::vector<dir::Attribute>& attributes) {
  HRESULT hr = object.GetObjectAttributes(DeviceContactStateAttributes(), attributes);
  if (FAILED(hr)) return hr;
  return IsDeviceContact(attributes) ? S_OK : NotADeviceContact();
}

// The attributes `names` of the search's current row; false when its DN is missing or was read
// inexactly (it could then stand for another contact's name).
bool ReadExistingRow(dir::SearchResult& rows, const std::vector<std::string>& names, std::string& dn,
                     std::vector<dir::Attribute>& attributes) {
  std::vector<dir::Value> dns;
  if (rows.GetColumn("distinguishedName", dns) != S_OK || dns.empty() || dns.front().inexact) return false;
  // existing_ is keyed by the lower-case DN; each lookup and erase has to lower its name in the
  // same way or it misses the entry.
  dn = qvnx::base::ToLower(dns.front().text);
  for (const std::string& name : names) {
    std::vector<dir::Value> values;
    if (rows.GetColumn(name, values) == S_OK) attributes.push_back({name, std::move(values)});
  }
  return true;
}

[[nodiscard]] HRESULT CheckDeviceContact(dir::DirectoryObject& object) {
  std::vector<dir::Attribute> attributes;
  return CheckDeviceContact(object, attributes);
}

// True only for a single value equal in every byte. A second value or a difference in case counts
// as different, so ChangesFor rewrites the attribute.
bool HoldsExactly(const std::vector<dir::Attribute>& attributes, std::string_view name, const std::string& value) {
  const std::vector<dir::Value>* values = ValuesOf(attributes, name);
  return values != nullptr && values->size() == 1 && values->front().text == value;
}

// The contact's reminder setting; a missing one reads as "0,".
std::string StoredReminders(const std::vector<dir::Attribute>& attributes) {
  const std::vector<dir::Value>* values = ValuesOf(attributes, "extensionAttribute1");
  return values == nullptr || values->empty() ? "0," : values->front().text;
}

// Reminder settings that the list shows alike (its two columns) are left as stored, so that an import
// of an export leaves a value such as "1" (read as "1,") or a missing one (read as "0,") alone.
bool SameReminderColumns(const std::vector<dir::Attribute>& attributes, const std::string& value) {
  const std::string stored = StoredReminders(attributes);
  return csv::RemindersEnableColumn(stored) == csv::RemindersEnableColumn(value) &&
         csv::RemindersFromDnColumn(stored) == csv::RemindersFromDnColumn(value);
}

bool OfAddressType(const std::string& value, const std::string& addressType);

// extensionData after writing the record: the record first, then the stored values that are not
// records, in their order.
std::vector<dir::Value> RecordValues(const std::vector<dir::Value>* stored, const std::string& recordText) {
  dir::Value record;
  StringToOctetArray(recordText, record);
  std::vector<dir::Value> values = {record};
  if (stored == nullptr) return values;
  for (const dir::Value& v : *stored) {
    // Drops each old record, not just the first, so a contact that had gathered several is left
    // with the one new record.
    if (!v.text.starts_with(device::kDeviceRecordTag)) values.push_back(v);
  }
  return values;
}

// proxyAddresses after writing `address`: the values of the address type are replaced by it, which
// stands once, in the place of the first of them (the directory refuses a value twice); when there was
// none it is appended; without proxy addresses it stands alone.
std::vector<dir::Value> ProxyValues(const std::vector<dir::Value>* stored, const std::string& address,
                                    const std::string& addressType) {
  // With the type "T" and the address "T:new", the stored values X:1, T:old, Y:2, T:older become
  // X:1, T:new, Y:2: the first match is replaced in place and the later one dropped.
  std::vector<dir::Value> kept;
  bool replaced = false;
  if (stored != nullptr) {
    for (const dir::Value& v : *stored) {
      if (!OfAddressType(v.text, addressType)) {
        kept.push_back(v);
      } else if (!replaced) {
        kept.push_back(dir::Value::String(address));
        replaced = true;
      }
    }
  }
  if (!replaced) kept.push_back(dir::Value::String(address));
  return kept;
}

// Order counts: a record stored behind another value differs from the list RecordValues builds,
// which puts it first, and is written again. An absent attribute is never the same, not even as an
// empty list.
bool SameTexts(const std::vector<dir::Value>* stored, const std::vector<dir::Value>& values) {
  if (stored == nullptr || stored->size() != values.size()) return false;
  for (size_t i = 0; i < values.size(); ++i) {
    if ((*stored)[i].text != values[i].text) return false;
  }
  return true;
}

// The changes that make the stored contact say what the row says, in one modify request; values that
// already do are left out.
std::vector<dir::AttributeChange> ChangesFor(const std::vector<dir::Attribute>& stored, const ContactTexts& t,
                                              const std::string& addressType) {
  std::vector<dir::AttributeChange> changes;
  // An update carries the whole new list of values, which is why RecordValues and ProxyValues copy
  // over the stored ones that are to stay.
  auto update = [&changes](const char* name, std::vector<dir::Value> values) {
    changes.push_back({name, dir::PropertyOp::kUpdate, std::move(values)});
  };
  if (!HoldsExactly(stored, "targetAddress", t.targetAddress)) {
    update("targetAddress", {dir::Value::String(t.targetAddress)});
  }
  if (!SameReminderColumns(stored, t.reminderSettings)) {
    update("extensionAttribute1", {dir::Value::String(t.reminderSettings)});
  }
  // An empty legacy DN means that the row gives none; the stored one is left alone, not cleared.
  if (!t.legacyExchangeDn.empty() && !HoldsExactly(stored, "legacyExchangeDN", t.legacyExchangeDn)) {
    update("legacyExchangeDN", {dir::Value::String(t.legacyExchangeDn)});
  }
  const std::vector<dir::Value>* data = ValuesOf(stored, "extensionData");
  std::vector<dir::Value> record = RecordValues(data, t.recordText);
  if (!SameTexts(data, record)) update("extensionData", std::move(record));
  const std::vector<dir::Value>* proxies = ValuesOf(stored, "proxyAddresses");
  std::vector<dir::Value> addresses = ProxyValues(proxies, t.targetAddress, addressType);
  if (!SameTexts(proxies, addresses)) update("proxyAddresses", std::move(addresses));
  return changes;
}

dir::Attribute Text(const char* name, const std::string& value) { return {name, {dir::Value::String(value)}}; }

// The DeviceRecord among a contact's extensionData values; false when there is none that decodes.
bool StoredRecord(const std::vector<dir::Value>* values, device::DeviceRecord& out) {
  if (values == nullptr) return false;
  for (const dir::Value& v : *values) {
    std::string text;
    // The first value that reads as a record decides. If it does not decode the answer is false,
    // and the values after it are not tried.
    if (ReadDeviceRecordOctets(v.text, text)) return device::DecodeDeviceRecord(text, out) == 1;
  }
  return false;
}

// The attributes of a new contact: everything the row gives, in one add request.
std::vector<dir::Attribute> NewContactAttributes(const std::string& displayName, const std::string& alias,
                                                 const ContactTexts& t) {
  std::vector<dir::Attribute> attributes = {{"objectClass", {dir::Value::String("contact")}}};
  if (!displayName.empty()) attributes.push_back(Text("displayName", displayName));
  if (!alias.empty()) attributes.push_back(Text("mailNickname", alias));
  attributes.push_back(Text("targetAddress", t.targetAddress));
  // The address is stored as a proxy address as well, since that is the attribute RowFilter
  // searches for a row's address.
  attributes.push_back(Text("proxyAddresses", t.targetAddress));
  // This mark is what the search in ReadExistingContacts filters on.
  attributes.push_back(Text("extensionName", kDeviceContactMark));
  attributes.push_back(Text("extensionAttribute1", t.reminderSettings));
  if (!t.legacyExchangeDn.empty()) attributes.push_back(Text("legacyExchangeDN", t.legacyExchangeDn));
  attributes.push_back({"extensionData", RecordValues(nullptr, t.recordText)});
  return attributes;
}

// Compares what stands before the first colon with the whole address type, with regard to case.
// For the type "ABC", "ABC:1" matches, while "abc:1", "ABCD:1" and a value without a colon do not.
// An empty type matches nothing, because at least one character must precede the colon.
bool OfAddressType(const std::string& value, const std::string& addressType) {
  size_t colon = value.find(':');
  return colon != std::string::npos && colon >= 1 && value.size() > addressType.size() &&
         value.compare(0, colon, addressType) == 0;
}

}  // namespace

// Escaped because the result is joined into DN and path strings, where a comma in the name would
// otherwise begin a new part.
std::string DeviceRelativeName(const std::string& displayName) { return "CN=" + dir::EscapeDnValue(displayName); }

DeviceContactWriter::DeviceContactWriter(std::string addressType, DirectoryErrorSink report)
    : addressType_(std::move(addressType)), report_(std::move(report)) {}

void DeviceContactWriter::Report(uint32_t code, const std::string& text, const std::string& advice) {
  if (report_) report_(code, text, advice);
}

void DeviceContactWriter::RefuseLine(int lineNumber, const std::string& why) {
  // The rows queued before this line are finished first, so their reports come ahead of this one.
  Flush();
  Report(static_cast<uint32_t>(E_INVALIDARG),
         kEncountered + "read line " + std::to_string(lineNumber) + " of the import file.  " + why +
             "; no device was created or changed from it.",
         "");
}

void DeviceContactWriter::RefuseRow(int line, const std::string& displayName, const std::string& why) {
  // A line number of zero or less means that the row has no line to name, and the text then speaks
  // of a device in general.
  std::string what = line > 0 ? "import line " + std::to_string(line) + " of the import file" : "import a device";
  if (!displayName.empty()) what += " (the device object " + displayName + ")";
  dir::ClearExtendedError();  // no directory call failed: the report shows no server message
  Report(static_cast<uint32_t>(E_INVALIDARG),
         kEncountered + what + ".  " + why + "; no device was created or changed from it.", "");
}

// The texts made here are complete for a new contact. For an existing one they are a starting
// point that TextsOn may alter, guided by the keep flags copied below.
DeviceContactWriter::ContactWrite DeviceContactWriter::ContactWriteOf(const DeviceImportRow& row) const {
  ContactWrite w{row.Container,
                 row.DisplayName,
                 row.Alias,
                 {BuildTargetAddress(addressType_, row.Record), device::BuildDeviceRecord(row.Record),
                  row.ReminderSettings, row.LegacyExchangeDn}};
  // The record is carried along whenever keepAccessList is set. The refusal texts rely on this:
  // they read w.record->Service without a test, and TextsOn gives no texts only when that flag is
  // set.
  if (row.KeepCarriedFields || row.KeepAccessList) w.record = row.Record;
  w.keepCarried = row.KeepCarriedFields;
  w.keepAccessList = row.KeepAccessList;
  w.keepRemindersEnable = row.KeepRemindersEnable;
  w.keepRemindersFromDn = row.KeepRemindersFromDn;
  w.line = row.LineNumber;
  return w;
}

// Does one contact at once: the queue is emptied, the request started and its result awaited
// before returning. No record is passed on, so TextsOn takes the record text and address exactly
// as given.
bool DeviceContactWriter::CreateOrUpdateDeviceContact(const std::string& container, const std::string& displayName,
                                                      const std::string& alias, const std::string& targetAddress,
                                                      const std::string& recordText,
                                                      const std::string& legacyExchangeDn,
                                                      const std::string& reminderSettings) {
  Flush();
  const ContactWrite w{container, displayName, alias, {targetAddress, recordText, reminderSettings, legacyExchangeDn}};
  RowKeys keys;
  StartedRow started = StartContact(w, keys);
  return started.then(started.request->Wait());
}

// Opens a container on first use and keeps the binding for later rows. The caller gets a borrowed
// pointer that containers_ owns. `hr` is written only when an open is tried, and a failure is not
// stored, so the next row with that container tries again.
dir::DirectoryObject* DeviceContactWriter::Container(const std::string& container, HRESULT& hr) {
  auto found = containers_.find(container);
  if (found != containers_.end()) return found->second.get();
  std::unique_ptr<dir::DirectoryObject> parent;
  hr = OpenContainer(container, parent);
  if (FAILED(hr)) return nullptr;
  return containers_.emplace(container, std::move(parent)).first->second.get();
}

// Fills existing_ and known_ together or leaves both empty. With both empty, rows still work, only
// more slowly: TakeExisting finds nothing, and StartCreate searches for each row because known_
// has no value.
void DeviceContactWriter::ReadExistingContacts() {
  Flush();
  Forget();
  std::string base;
  csv::DeviceSearch search;
  std::vector<std::string> names = DeviceContactStateAttributes();
  names.insert(names.end(), {"cn", "mailNickname"});
  if (FAILED(GetDefaultNamingContext(base))) return;
  domainPath_ = std::string(kLdapPrefix) + base;
  // The DN is asked for but kept out of `names`, because ReadExistingRow reads it separately as
  // the map key and should not add it to the contact's attributes.
  std::vector<std::string> asked = names;
  asked.push_back("distinguishedName");
  // Every device contact, of any address type: the aliases and legacy DNs of all of them are the ones
  // a row must not take.
  if (FAILED(csv::StartFilteredSearch(domainPath_, dir::EqualityFilter("extensionName", kDeviceContactMark), asked,
                                      search))) {
    return;
  }
  // Collected in locals and moved to the members only after the last row, so that a partial list
  // is never taken for the whole domain.
  std::map<std::string, std::vector<dir::Attribute>> found;
  KnownIdentities known;
  HRESULT hr = S_OK;
  while ((hr = search.Rows->GetNextRow()) == S_OK) {
    std::string dn;
    std::vector<dir::Attribute> attributes;
    if (ReadExistingRow(*search.Rows, names, dn, attributes) && IsDeviceContact(attributes)) {
      known.AddContact(attributes);
      found[dn] = std::move(attributes);
    }
  }
  // A search that broke off leaves every row to read its own contact and to search for what it meets.
  if (hr == dir::S_ADS_NOMORE_ROWS) {
    existing_ = std::move(found);
    known_ = std::move(known);
  }
}

// Hands out a loaded state at most once. A second row for the same contact must not be compared
// with values that the first has since changed; it finds no entry and goes to StartCreate, whose
// search reads the contact again.
bool DeviceContactWriter::TakeExisting(const std::string& dn, std::unique_ptr<dir::DirectoryObject>& object,
                                       std::vector<dir::Attribute>& stored) {
  auto found = existing_.find(qvnx::base::ToLower(dn));
  if (found == existing_.end()) return false;
  std::vector<dir::Attribute> attributes = std::move(found->second);
  // Erased before the open is tried, so a contact that fails to open is not offered again either.
  // `stored` is set only on success.
  existing_.erase(found);
  if (FAILED(dir::OpenObject(std::string(kLdapPrefix) + dn, object))) return false;
  stored = std::move(attributes);
  return true;
}

// Works out what the row means for this particular contact, by filling in from it whatever the row
// says to keep. There is no result when the row relies on the contact's access list and the
// contact has none, or has no record that decodes.
std::optional<ContactTexts> DeviceContactWriter::TextsOn(const ContactWrite& w,
                                                         const std::vector<dir::Attribute>& stored) const {
  ContactTexts texts = w.texts;
  device::DeviceRecord own;
  const bool hasOwn = StoredRecord(ValuesOf(stored, "extensionData"), own);
  if (w.keepAccessList && (!hasOwn || own.AccessList.empty())) return std::nullopt;
  if (w.keepRemindersEnable || w.keepRemindersFromDn) {
    // The flags are negated because they say what to keep, while the merge is told which of the
    // two parts the row itself gives.
    texts.reminderSettings = csv::MergeReminderSettings(StoredReminders(stored), texts.reminderSettings,
                                                        !w.keepRemindersEnable, !w.keepRemindersFromDn);
  }
  if (w.record && hasOwn) {
    // The existing device keeps the fields that no column carries, and its access list when the row
    // gives none.
    device::DeviceRecord record = *w.record;
    if (w.keepCarried) CopyCarriedFields(own, record);
    if (w.keepAccessList) record.AccessList = own.AccessList;
    // The record text and the address are both rebuilt from the merged record, so that a kept
    // access list or carried field counts for both and the two cannot disagree.
    texts.recordText = device::BuildDeviceRecord(record);
    texts.targetAddress = BuildTargetAddress(addressType_, record);
  }
  return texts;
}

// Wraps a failure that has already happened as a finished request, so the caller treats the row
// like any other and the report is made when its handler runs, not here.
DeviceContactWriter::StartedRow DeviceContactWriter::SearchFailure(const std::string& what,
                                                                   HRESULT hr) {
  return {dir::FinishedRequest(hr), [this, what](HRESULT failed) {
            Report(failed,
                   what + "A failure occurred when searching for the device contacts that hold its alias, legacy DN "
                          "or address.",
                   advice::kDeviceCannotBeCreated);
            return false;
          }};
}

DeviceContactWriter::StartedRow DeviceContactWriter::Refusal(const ContactWrite& w, const std::string& why) {
  // The handler ignores the code, since RefuseRow reports its own. The row and the reason are
  // captured by value because both may be gone by the time it runs.
  return {dir::FinishedRequest(E_INVALIDARG), [this, w, why](HRESULT) {
            RefuseRow(w.line, w.displayName, why);
            return false;
          }};
}

namespace {

std::string NoAccessList(const std::string& service) {
  const std::string columns = service.empty() ? "Its Access List and Service columns are empty"
                                              : "Its Access List column is empty and its service " + service +
                                                    " is not in the service provider list";
  return columns + ", so the device would have no access list";
}

std::string NoAccessListOfItsOwn(const std::string& service) {
  return NoAccessList(service) + "; the device contact has none of its own either";
}

std::string ClashText(const IdentityClash& clash) {
  return "The device contact " + clash.dn + " holds its " + clash.what + " already";
}

}  // namespace

// Chooses the way a row is written. A contact loaded under the row's DN is updated directly;
// anything else goes to StartCreate, which finds out whether the contact exists after all.
// Failures come back as finished requests, so there is a StartedRow in each case.
DeviceContactWriter::StartedRow DeviceContactWriter::StartContact(const ContactWrite& w, RowKeys& keys) {
  // Has to come before the lookups below: a queued row of the same name may still be creating or
  // changing the contact that this row is about to read.
  AwaitRowsNamed(keys, w.displayName);
  HRESULT hr = S_OK;
  dir::DirectoryObject* parent = Container(w.container, hr);
  if (parent == nullptr) {
    return {dir::FinishedRequest(hr), [this, w](HRESULT failed) {
              Report(failed,
                     CreateText(w) + "A failure occurred when obtaining an interface for the directory object " +
                         std::string(kLdapPrefix) + w.container + ".",
                     advice::kDeviceCannotBeCreated);
              return false;
            }};
  }
  // A new contact gets everything in its add request; an existing one everything that differs in one
  // modify request.
  const std::string dn = DeviceRelativeName(w.displayName) + "," + w.container;
  std::unique_ptr<dir::DirectoryObject> existing;
  std::vector<dir::Attribute> stored;
  if (!TakeExisting(dn, existing, stored)) return StartCreate(w, *parent, keys);
  // Uses the DN that the bound container reports, not the text of the row, which may spell the
  // same container differently.
  const RowIdentity identity = IdentityOf(w, parent->dn());
  if (known_ && known_->MayHoldElsewhere(identity, stored)) {
    // The row gives an alias or legacy DN that its contact does not hold and another one may: a queued
    // row may be giving it to one, so the search comes after them.
    Flush();
    // `existing` and `stored` were taken out of existing_ before the flush, so they stay usable
    // even if a queued row's handler calls Forget. domainPath_ is set whenever known_ is, as
    // ReadExistingContacts fills them in that order.
    RowContacts found;
    if (const HRESULT failed = FindRowContacts(domainPath_, identity, found); FAILED(failed)) {
      return SearchFailure(ModifyText(w), failed);
    }
    // The contact's own DN and attributes are passed, so a value it holds already is no clash,
    // even if another contact holds it too.
    if (auto clash = FindIdentityClash(identity, found, existing->dn(), &stored)) return Refusal(w, ClashText(*clash));
  }
  return StartUpdate(w, std::move(existing), stored, keys);
}

// Sends the differences between `stored` and the row's texts as one request. `stored` must be the
// contact's present state: a value it wrongly shows as up to date would not be written.
DeviceContactWriter::StartedRow DeviceContactWriter::StartUpdate(const ContactWrite& w,
                                                                 std::unique_ptr<dir::DirectoryObject> object,
                                                                 const std::vector<dir::Attribute>& stored,
                                                                 RowKeys& keys) {
  const std::optional<ContactTexts> texts = TextsOn(w, stored);
  if (!texts) return Refusal(w, NoAccessListOfItsOwn(w.record->Service));
  // Awaited only now, because the address this row will write is not settled until TextsOn has
  // merged in the contact's own fields.
  AwaitRowsWriting(keys, w, *texts);
  // known_ is tested afresh, since the handler of an earlier row may have called Forget. The
  // container stays empty because no key is made from it. A key too many costs at most an extra
  // search, whereas a missing one could hide a clash.
  if (known_) known_->AddRow({"", w.displayName, w.alias, texts->legacyExchangeDn, texts->targetAddress});
  return {object->StartSetObjectAttributes(ChangesFor(stored, *texts, addressType_)),
          [this, w](HRESULT modified) { return Modified(w, modified); }};
}

// Handles a row with no loaded contact. When a contact might be met it searches first, and then
// updates the contact found, refuses the row over a clash, or goes on to the add. The order of the
// tests matters: the row's own contact has to be recognised before its alias or address could
// count as taken.
DeviceContactWriter::StartedRow DeviceContactWriter::StartCreate(const ContactWrite& w, dir::DirectoryObject& parent,
                                                                 RowKeys& keys) {
  AwaitRowsWriting(keys, w, w.texts);
  // Still empty when ReadExistingContacts was not called or failed before it had the domain's
  // name.
  if (domainPath_.empty()) {
    std::string base;
    if (SUCCEEDED(GetDefaultNamingContext(base))) domainPath_ = std::string(kLdapPrefix) + base;
  }
  const RowIdentity identity = IdentityOf(w, parent.dn());
  // Three reasons to search: a row that keeps an access list needs an existing contact to take it
  // from, without known_ nothing can be ruled out, and a key match means that a contact may be
  // there. Otherwise the add goes out without a search.
  if (w.keepAccessList || !known_ || known_->MayMeet(identity)) {
    RowContacts found;
    if (const HRESULT hr = FindRowContactsAfterQueue(identity, found); FAILED(hr)) {
      return SearchFailure(CreateText(w), hr);
    }
    // Not taken when another kind of object has the row's name. Such a row, if nothing else
    // refuses it and it keeps no access list, goes on to the add; that fails because the name
    // exists, and Added reports that the object is no device contact.
    if (!found.namedOther && !found.own.empty()) return StartFoundUpdate(w, identity, found, keys);
    // No own contact is given here, so anything in `own` or `others` that holds the alias or
    // legacy DN counts as a clash.
    if (auto clash = FindIdentityClash(identity, found, "", nullptr)) return Refusal(w, ClashText(*clash));
    if (!found.holders.empty()) {
      // The address is not shown: its access entries may hold passwords.
      return Refusal(w, "The device contact " + found.holders.front() + " holds its address already");
    }
    // The search does not look for names, so a contact of the row's name that holds none of its
    // values is still to be tried. A row that keeps an access list never reaches the add below.
    if (w.keepAccessList) return StartNamedUpdate(w, keys);
  }
  // Entered before the add is finished, so that the next rows are already checked against this
  // one. If the add fails, the keys only cause a search that finds nothing.
  if (known_) known_->AddRow(identity);
  return {parent.StartCreateDSObject(DeviceRelativeName(w.displayName),
                                     NewContactAttributes(w.displayName, w.alias, w.texts)),
          [this, w](HRESULT added) { return Added(w, added); }};
}

HRESULT DeviceContactWriter::FindRowContactsAfterQueue(const RowIdentity& identity, RowContacts& found) {
  HRESULT hr = FindRowContacts(domainPath_, identity, found);
  // What the search found of other contacts may be what a queued row is changing: it is asked again
  // when those rows are done.
  const bool others = !found.holders.empty() || !found.others.empty() ||
                      (!found.own.empty() && (!found.own[0].named || found.own.size() > 1));
  // A lone contact of the row's own name needs no second search, because StartContact has already
  // awaited the queued rows of that name. FindRowContacts clears `found` first, so nothing of the
  // earlier answer remains.
  if (SUCCEEDED(hr) && others && !queued_.empty()) {
    Flush();
    hr = FindRowContacts(domainPath_, identity, found);
  }
  return hr;
}

DeviceContactWriter::StartedRow DeviceContactWriter::StartFoundUpdate(const ContactWrite& w,
                                                                      const RowIdentity& identity,
                                                                      RowContacts& found, RowKeys& keys) {
  // A contact with the row's name comes first and is taken whatever else was found. Without one,
  // two contacts that both fit leave no way to tell which is the row's device, so neither is
  // changed.
  if (!found.own[0].named && found.own.size() > 1) {
    return Refusal(w, "More than one device contact in its container holds its alias or legacy DN");
  }
  FoundContact& own = found.own[0];
  // This also covers the rest of `own`. If the contact of the row's name lacks the alias and a
  // renamed one beside it holds it, the row is refused instead of giving the alias to both.
  if (auto clash = FindIdentityClash(identity, found, own.dn, &own.stored)) return Refusal(w, ClashText(*clash));
  // Its loaded state is about to go out of date. A later row that uses the contact's present name
  // would otherwise be compared with the old values.
  existing_.erase(qvnx::base::ToLower(own.dn));
  // A renamed contact has a cn other than the row's display name, and StartContact awaited only
  // the rows of the latter.
  AwaitRowsNamed(keys, own.cn);
  std::unique_ptr<dir::DirectoryObject> object;
  const HRESULT hr = dir::OpenObject(std::string(kLdapPrefix) + own.dn, object);
  if (FAILED(hr)) {
    return {dir::FinishedRequest(hr), [this, w](HRESULT failed) {
              Report(failed, ModifyText(w) + "A failure occurred when opening the object.",
                     advice::kDeviceCannotBeCreated);
              return false;
            }};
  }
  return StartUpdate(w, std::move(object), own.stored, keys);
}

// The last resort for a row that keeps an access list: the contact is opened by name. If it cannot
// be opened or is no device contact, there is no list to keep, and the refusal is the same for
// both.
DeviceContactWriter::StartedRow DeviceContactWriter::StartNamedUpdate(const ContactWrite& w, RowKeys& keys) {
  std::unique_ptr<dir::DirectoryObject> named;
  std::vector<dir::Attribute> stored;
  if (SUCCEEDED(dir::OpenObject(std::string(kLdapPrefix) + DeviceRelativeName(w.displayName) + "," + w.container,
                                named)) &&
      SUCCEEDED(CheckDeviceContact(*named, stored))) {
    existing_.erase(qvnx::base::ToLower(named->dn()));
    return StartUpdate(w, std::move(named), stored, keys);
  }
  return Refusal(w, NoAccessList(w.record->Service));
}

// Clears the two together, so that existing_ never offers states without the keys that guard them.
// The open containers and domainPath_ stay, as they hold no contact values.
void DeviceContactWriter::Forget() {
  existing_.clear();
  known_.reset();
}

bool DeviceContactWriter::Added(const ContactWrite& w, HRESULT hr) {
  if (SUCCEEDED(hr)) return true;
  // Only the code part is compared, so the facility bits of the result do not matter. An existing
  // name is no failure yet: the contact is opened and changed instead.
  if (HRESULT_CODE(hr) != dir::ERROR_OBJECT_ALREADY_EXISTS) {
    Report(hr, CreateText(w) + "Object creation failed.", advice::kDeviceCannotBeCreated);
    return false;
  }
  // A contact that the search did not give under this name is changed now: the states it read may
  // no longer hold.
  Forget();
  std::unique_ptr<dir::DirectoryObject> existing;
  std::vector<dir::Attribute> stored;
  hr = dir::OpenObject(std::string(kLdapPrefix) + DeviceRelativeName(w.displayName) + "," + w.container, existing);
  // An object of that name which is no device contact must not be overwritten; the check turns it
  // into a failure, reported with the one for opening.
  if (SUCCEEDED(hr)) hr = CheckDeviceContact(*existing, stored);
  if (FAILED(hr)) {
    Report(hr, ModifyText(w) + "A failure occurred when opening the object.", advice::kDeviceCannotBeCreated);
    return false;
  }
  const std::optional<ContactTexts> texts = TextsOn(w, stored);
  if (!texts) {
    RefuseRow(w.line, w.displayName, NoAccessListOfItsOwn(w.record->Service));
    return false;
  }
  // Unlike StartUpdate this waits for the result, because it already runs as the handler of a
  // finished request and has to return the row's outcome.
  return Modified(w, existing->SetObjectAttributes(ChangesFor(stored, *texts, addressType_)));
}

bool DeviceContactWriter::Modified(const ContactWrite& w, HRESULT hr) {
  if (FAILED(hr)) {
    Report(hr, ModifyText(w) + "A failure occurred when setting attributes for the object.",
           advice::kDeviceCannotBeCreated);
    return false;
  }
  return true;
}

RowIdentity DeviceContactWriter::IdentityOf(const ContactWrite& w, const std::string& containerDn) {
  return {containerDn, w.displayName, w.alias, w.texts.legacyExchangeDn, w.texts.targetAddress};
}

std::string DeviceContactWriter::CreateText(const ContactWrite& w) {
  return kEncountered + "create the device object " + w.displayName + ".  ";
}

std::string DeviceContactWriter::ModifyText(const ContactWrite& w) {
  return kEncountered + "modify the device object " + w.displayName + ".  ";
}

bool DeviceContactWriter::DeleteDeviceContact(const std::string& container, const std::string& displayName) {
  Flush();
  const std::string containerPath = std::string(kLdapPrefix) + container;
  const std::string del = kEncountered + "delete the device object " + displayName + ".  ";
  // Done before anything is tried, so the loaded states are gone even when the delete fails; later
  // rows then read what they need from the directory.
  Forget();
  std::unique_ptr<dir::DirectoryObject> parent;
  HRESULT hr = OpenContainer(container, parent);
  if (FAILED(hr)) {
    Report(hr, del + "A failure occurred when obtaining an interface for the directory object " + containerPath + ".",
           "");
    return false;
  }
  const std::string rdn = DeviceRelativeName(displayName);
  std::unique_ptr<dir::DirectoryObject> target;
  hr = dir::OpenObject(std::string(kLdapPrefix) + rdn + "," + container, target);
  // The object is opened and checked before its parent deletes it, so a user or other object of
  // that name is left alone. Each step runs only if the one before succeeded, and all three share
  // the report below.
  if (SUCCEEDED(hr)) hr = CheckDeviceContact(*target);
  if (SUCCEEDED(hr)) hr = parent->DeleteDSObject(rdn);
  if (FAILED(hr)) {
    Report(hr, del + "A failure occurred when performing the delete for the directory object " + containerPath + ".",
           "");
    return false;
  }
  return true;
}

bool DeviceContactWriter::PutDeviceRecord(const std::string& rawPath, const std::string& recordText) {
  Flush();
  Forget();
  const std::string path = dir::AdsPathOf(rawPath);
  std::unique_ptr<dir::DirectoryObject> object;
  HRESULT hr = dir::OpenObject(path, object);
  if (FAILED(hr)) {
    Report(hr,
           kEncountered + "open the Extension Data for the object " + path +
               ".  An IADsUser interface could not be obtained.",
           advice::kProviderChangeNotReflected);
    return false;
  }
  std::vector<dir::Value> stored;
  const bool read = SUCCEEDED(object->GetEx("extensionData", stored));
  const std::vector<dir::Value> values = RecordValues(read ? &stored : nullptr, recordText);
  bool ok = true;
  // PutEx changes only the locally held properties; SetInfo sends them to the directory.
  hr = object->PutEx(dir::PropertyOp::kUpdate, "extensionData", values);
  if (FAILED(hr)) {
    Report(hr,
           kEncountered + "put the Extension Data for the object " + path +
               ".  The extensionData property could not be written.",
           advice::kProviderChangeNotReflected);
    ok = false;
  }
  // Called even when PutEx failed, so one call can make two reports. The result is false if either
  // step failed.
  hr = object->SetInfo();
  if (FAILED(hr)) {
    Report(hr,
           kEncountered + "set the Extension Data for the object " + path +
               ".  The extensionData property could not be saved.",
           advice::kProviderChangeNotReflected);
    ok = false;
  }
  return ok;
}

// Replaces the proxy address of this writer's address type and keeps those of other types. A
// contact with no readable proxy addresses gets the new one as its single value.
bool DeviceContactWriter::SetDeviceProxyAddresses(const std::string& rawPath, const std::string& address) {
  Flush();
  Forget();
  const std::string path = dir::AdsPathOf(rawPath);
  std::unique_ptr<dir::DirectoryObject> object;
  HRESULT hr = dir::OpenObject(path, object);
  if (FAILED(hr)) {
    Report(hr,
           kEncountered + "open the proxy addresses for the object " + path +
               ".  An IADsUser interface could not be obtained.",
           advice::kProviderChangeNotReflected);
    return false;
  }
  (void)object->GetInfo();  // a read that failed shows in the GetEx below
  std::vector<dir::Value> values;
  std::string failure;
  if (SUCCEEDED(object->GetEx("proxyAddresses", values)) && !values.empty()) {
    // ProxyValues builds a new list from the old one before the assignment, so passing `values`
    // and storing the result in it do not interfere.
    values = ProxyValues(&values, address, addressType_);
    hr = object->PutEx(dir::PropertyOp::kUpdate, "proxyAddresses", values);
    // Chosen along with the way of writing and used for SetInfo as well, so a failed save is
    // reported with the text that fits the write.
    failure = kEncountered + "set the Email proxy address for the object " + path +
              ".  The proxyAddresses property could not be written.";
  } else {
    hr = object->Put("proxyAddresses", dir::Value::String(address));
    failure = kEncountered + "set the singular Email proxy address for the object " + path +
              ".  The proxyAddresses property could not be written.";
  }
  // A change that is not saved is lost as surely as one that could not be made: both are reported.
  if (SUCCEEDED(hr)) hr = object->SetInfo();
  if (FAILED(hr)) {
    Report(hr, failure, advice::kProviderChangeNotReflected);
    return false;
  }
  return true;
}

}  // namespace devimport
