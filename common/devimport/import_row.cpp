/*
 * Turns one parsed list row into the DeviceImportRow that the writer takes, merging column values
 * with those of the service provider the row names. Preparation never rejects a row;
 * DeviceImportRowFault judges the finished one, so it also sees values the provider put in. The
 * Keep flags set here tell the writer which fields of an existing contact outrank the row's.
 */
#include "common/devimport/import_row.h"

#include <map>

#include "common/csv/device_csv_import.h"
#include "common/device/record_address.h"
#include "common/directory/naming_context.h"
#include "platform/base/strings.h"

namespace devimport {

namespace {

using qvnx::base::Format;

constexpr const char* kUsersPrefix = "CN=Users,";

}  // namespace

// The prefix ends in its comma, so a context of "DC=example,DC=com" gives
// "CN=Users,DC=example,DC=com".
std::string DefaultDeviceContainer() {
  std::string context;
  if (FAILED(GetDefaultNamingContext(context))) return kUsersPrefix;
  return kUsersPrefix + context;
}

DeviceImportRow PrepareDeviceImportRow(const csv::DeviceCsvRow& row, const csv::DeviceListCsvLayout& layout,
                                       const CServiceList& services) {
  csv::ImportedDevice imported = csv::ImportDeviceCsvRow(row);
  DeviceImportRow out;
  out.Container = layout.HasDnColumn ? row.Container : DefaultDeviceContainer();
  out.DisplayName = row.DisplayName;
  out.Alias = row.Alias;
  out.Record = std::move(imported.Record);
  out.ReminderSettings = std::move(imported.ReminderSettings);
  out.KeepRemindersEnable = !row.HasRemindersEnable;
  out.KeepRemindersFromDn = !row.HasRemindersFromDn;
  if (layout.HasLegacyDnColumn) out.LegacyExchangeDn = csv::LegacyDnOfColumn(row.LegacyDn, row.Alias);
  out.Delete = qvnx::base::EqualsNoCase(row.Service, "delete");
  const ServiceProviderEntry* provider = services.FindByName(out.Record.Service);
  // An empty access list means the provider decides: its list and page length replace the row's
  // along with the carried fields. A filled list, or an unknown provider, leaves the column values
  // alone.
  if (provider != nullptr && out.Record.AccessList.empty()) {
    ApplyServiceProvider(*provider, out.Record);
  } else {
    // The device's own values stay: those of the columns, and the carried ones of an existing contact
    // (a new one takes the provider's).
    out.KeepCarriedFields = true;
    if (provider != nullptr) ApplyProviderCarriedFields(*provider, out.Record);
  }
  // Read after the provider was applied, so a list that the provider filled in counts as the row's
  // own; only a still empty one defers to the contact's.
  out.KeepAccessList = out.Record.AccessList.empty();
  return out;
}

// Returns an empty string for a usable row. The all-empty test comes first so that a blank row
// gets one message naming all three columns, and a deletion needs just container and display name,
// so its record goes unchecked.
std::string DeviceImportRowFault(const DeviceImportRow& row) {
  if (row.Container.empty() && row.DisplayName.empty() && row.Alias.empty()) {
    return "The line names no device: its DistinguishedName, Display Name and Alias columns are empty";
  }
  if (row.Container.empty()) return "Its DistinguishedName column is empty";
  if (row.DisplayName.empty()) return "Its Display Name column is empty";
  if (row.Delete) return "";
  // The record fields that columns give, by field number; the others come from the service provider.
  static const std::map<int, std::string> kColumns = {{1, "PIN"},          {2, "Access List"},
                                                      {3, "Counter"},      {6, "Legacy Maximum Page Length"},
                                                      {10, "Type"},        {11, "Service"},
                                                      {12, "Features"}};
  const int field = device::RecordFieldHoldingSlash(row.Record);
  if (field == 0) return "";
  const auto column = kColumns.find(field);
  // A field number outside the map, which no column gives, is blamed on the provider's settings.
  if (column == kColumns.end()) {
    return "The settings of its service provider " + row.Record.Service + " hold a \"/\", which a device cannot hold";
  }
  return "Its " + column->second + " column holds a \"/\", which a device cannot hold";
}

void ApplyProviderCarriedFields(const ServiceProviderEntry& provider, device::DeviceRecord& record) {
  record.LegacyComm = provider.CommSettings;
  record.DtmfPauseAfterDial = provider.DtmfPauseAfterDial;
  record.DtmfPauseAfterPin = provider.DtmfPauseAfterPin;
  record.LegacyText = provider.Password;
  record.DtmfSeparator = provider.DtmfSeparator;
  record.MaxPages = Format("%i", static_cast<int>(provider.MaxPages));
}

void ApplyServiceProvider(const ServiceProviderEntry& provider, device::DeviceRecord& record) {
  ApplyProviderCarriedFields(provider, record);
  record.AccessList = provider.AccessList;
  record.LegacyMaxPageLength = Format("%i", static_cast<int>(provider.DefaultMaxLength));
}

// Covers the same six fields as ApplyProviderCarriedFields; a field added to one belongs in the
// other, or an existing contact would lose its value.
void CopyCarriedFields(const device::DeviceRecord& from, device::DeviceRecord& to) {
  to.LegacyComm = from.LegacyComm;
  to.LegacyText = from.LegacyText;
  to.DtmfPauseAfterDial = from.DtmfPauseAfterDial;
  to.DtmfPauseAfterPin = from.DtmfPauseAfterPin;
  to.DtmfSeparator = from.DtmfSeparator;
  to.MaxPages = from.MaxPages;
}

std::string BuildTargetAddress(const std::string& addressType, const device::DeviceRecord& record) {
  return addressType + ":" + device::BuildDeviceAddress(device::AddressPartsOfRecord(record));
}

}  // namespace devimport
