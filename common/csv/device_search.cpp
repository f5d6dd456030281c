/*
 * Starts a paged subtree search and reads its result rows into contacts for the device list.
 * StartDeviceSearch builds the filter and hands it to StartFilteredSearch, which binds, sets the
 * paging and fills `out.Rows`. The reading functions work on the row `Rows` currently stands on
 * and do not move it, so the caller steps through the rows. ReadDeviceCsvContact combines the
 * others: address test, device record, then the texts.
 */
#include "common/csv/device_search.h"

#include "common/directory/octets.h"
#include "platform/directory/filter.h"

namespace csv {

namespace {

namespace dir = qvnx::directory;

constexpr int32_t kPageSize = 1000;

}  // namespace

const std::vector<std::string>& DeviceCsvSearchAttributes() {
  static const std::vector<std::string> attributes = {
      "objectClass", "targetAddress", "distinguishedName", "extensionData",
      "displayName", "mailNickname",  "legacyExchangeDN",  "extensionAttribute1"};
  return attributes;
}

HRESULT StartDeviceSearch(const std::string& basePath, const std::string& addressType,
                          const std::vector<std::string>& attributes, DeviceSearch& out, bool readAhead) {
  // The ":" belongs to the prefix: for type "AB" the filter finds "AB:x" but not "ABC:x".
  // TargetAddressOfType compares the type alone, without the ":".
  return StartFilteredSearch(basePath, dir::PrefixFilter("targetAddress", addressType + ":"), attributes, out,
                             readAhead);
}

HRESULT StartFilteredSearch(const std::string& basePath, const std::string& filter,
                            const std::vector<std::string>& attributes, DeviceSearch& out, bool readAhead) {
  out = DeviceSearch{};
  HRESULT hr = dir::OpenSearch(basePath, out.Search);
  if (FAILED(hr)) return hr;
  out.Search->SetSearchPreferences({dir::SearchScope::kSubtree, kPageSize, readAhead});
  return out.Search->ExecuteSearch(filter, attributes, out.Rows);
}

bool FirstColumnValue(dir::SearchResult& rows, const char* name, std::string& out) {
  const std::vector<dir::Value>* values = rows.FindColumn(name);
  if (values == nullptr) return false;
  // front() needs at least one value: a column without values has to come from FindColumn as null.
  out = values->front().text;
  return true;
}

bool TargetAddressOfType(const std::string& targetAddress, const std::string& addressType) {
  return targetAddress.size() > addressType.size() && targetAddress.starts_with(addressType);
}

bool ReadRowDeviceRecord(dir::SearchResult& rows, device::DeviceRecord& record) {
  std::string octets;
  std::string text;
  // The octets must first yield a text; a decode result other than 1 rejects the row.
  if (!FirstColumnValue(rows, "extensionData", octets) || !ReadDeviceRecordOctets(octets, text)) return false;
  return device::DecodeDeviceRecord(text, record) == 1;
}

bool AnyColumnInexact(dir::SearchResult& rows, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const std::vector<dir::Value>* values = rows.FindColumn(name);
    if (values != nullptr && values->front().inexact) return true;
  }
  return false;
}

// Missing attributes leave their targets as they were, so pass a fresh `contact` and `dn` for each
// row, or values of the row before would stay. `dn` is set only after both tests have passed.
bool ReadDeviceCsvContact(dir::SearchResult& rows, const std::string& addressType, DeviceCsvContact& contact,
                          std::string& dn) {
  std::string targetAddress;
  FirstColumnValue(rows, "targetAddress", targetAddress);
  if (!TargetAddressOfType(targetAddress, addressType)) return false;
  if (!ReadRowDeviceRecord(rows, contact.Record)) return false;
  FirstColumnValue(rows, "distinguishedName", dn);
  FirstColumnValue(rows, "mailNickname", contact.Alias);
  FirstColumnValue(rows, "displayName", contact.DisplayName);
  FirstColumnValue(rows, "legacyExchangeDN", contact.LegacyExchangeDn);
  std::string reminders;
  // Assigned only when the attribute is there, which keeps "not set" apart from an empty value.
  if (FirstColumnValue(rows, "extensionAttribute1", reminders)) contact.ReminderSettings = reminders;
  contact.HasInexactText = AnyColumnInexact(
      rows, {"distinguishedName", "displayName", "mailNickname", "legacyExchangeDN", "extensionAttribute1"});
  return true;
}

}  // namespace csv
