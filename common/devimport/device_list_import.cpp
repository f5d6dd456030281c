#include "common/devimport/device_list_import.h"

#include "common/csv/device_list_csv.h"
#include "common/devimport/import_row.h"

namespace devimport {

DeviceListImportResult ImportDeviceList(std::string_view contents, const CServiceList& services,
                                        DeviceContactWriter& writer,
                                        const std::function<void(const std::string& displayName)>& progress) {
  DeviceListImportResult result;
  const csv::DeviceListCsvText list = csv::ReadDeviceListCsv(contents);
  if (!list.Devices.empty()) writer.ReadExistingContacts();
  for (const csv::DeviceCsvLine& line : list.Devices) {
    if (!line.Error.empty()) {
      writer.RefuseLine(line.LineNumber, line.Error);
      ++result.Refused;
      continue;
    }
    const DeviceImportRow row = PrepareDeviceImportRow(line.Row, list.Layout, services);
    if (progress) progress(row.DisplayName);
    ++result.Lines;
    if (!writer.ImportRow(row)) ++result.Failed;
  }
  return result;
}

}  // namespace devimport
