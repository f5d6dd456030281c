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
    DeviceImportRow row = PrepareDeviceImportRow(line.Row, list.Layout, services);
    row.LineNumber = line.LineNumber;
    ++result.Lines;
    std::function<void()> before;
    if (progress) before = [&progress, name = row.DisplayName] { progress(name); };
    writer.QueueRow(row, std::move(before), [&result](bool ok) { result.Failed += ok ? 0 : 1; });
  }
  // The queued callbacks hold result and progress by reference, so they must all run before this
  // function returns; Failed is final only after this call.
  writer.Flush();
  return result;
}

}  // namespace devimport
