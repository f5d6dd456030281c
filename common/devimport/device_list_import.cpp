#include "common/devimport/device_list_import.h"

#include <vector>

#include "common/csv/device_list_csv.h"
#include "common/devimport/import_row.h"

namespace devimport {

DeviceListImportResult ImportDeviceList(std::string_view contents, const CServiceList& services,
                                        DeviceContactWriter& writer,
                                        const std::function<void(const std::string& displayName)>& progress) {
  DeviceListImportResult result;
  const std::vector<std::string> lines = csv::SplitCsvLines(contents);
  if (lines.empty()) return result;
  const csv::DeviceListCsvLayout layout = csv::ReadDeviceListCsvHeader(lines.front());
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const DeviceImportRow row = PrepareDeviceImportRow(csv::ReadDeviceCsvLine(lines[i], layout), layout, services);
    if (progress) progress(row.DisplayName);
    ++result.Lines;
    if (!writer.ImportRow(row)) ++result.Failed;
  }
  return result;
}

}  // namespace devimport
