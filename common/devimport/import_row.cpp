#include "common/devimport/import_row.h"

#include "common/csv/device_csv_import.h"
#include "common/device/record_address.h"
#include "common/directory/naming_context.h"
#include "platform/base/strings.h"

namespace devimport {

namespace {

using qvnx::base::Format;

constexpr const char* kUsersPrefix = "CN=Users,";

}  // namespace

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
  if (layout.HasLegacyDnColumn) out.LegacyExchangeDn = csv::LegacyDnOfColumn(row.LegacyDn, row.Alias);
  out.Delete = qvnx::base::EqualsNoCase(row.Service, "delete");
  if (const ServiceProviderEntry* provider = services.FindByName(out.Record.Service)) {
    ApplyServiceProvider(*provider, out.Record);
  } else {
    out.KeepCarriedFields = true;
  }
  return out;
}

void ApplyServiceProvider(const ServiceProviderEntry& provider, device::DeviceRecord& record) {
  if (record.AccessList.empty()) record.AccessList = provider.AccessList;
  record.LegacyComm = provider.CommSettings;
  record.DtmfPauseAfterDial = provider.DtmfPauseAfterDial;
  record.DtmfPauseAfterPin = provider.DtmfPauseAfterPin;
  record.LegacyText = provider.Password;
  record.DtmfSeparator = provider.DtmfSeparator;
  record.LegacyMaxPageLength = Format("%i", static_cast<int>(provider.DefaultMaxLength));
  record.MaxPages = Format("%i", static_cast<int>(provider.MaxPages));
}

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
