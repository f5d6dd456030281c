#include "QVNXImpExp/csv_import.h"

#include "common/csv/device_list_csv.h"
#include "common/devimport/device_contact_writer.h"
#include "common/devimport/import_row.h"
#include "common/services/service_list.h"
#include "platform/base/files.h"

bool ImportDevicesFromCsv(const std::string& addressType, const std::string& file, const std::string& serverName,
                          ImpExpConsole& console) {
  CServiceList services;
  services.SetServer(serverName);
  if (uint32_t error = services.ReadServiceFile(); error != 0) {
    // The lines still go in, with the access lists the file gives; the run counts as failed.
    console.PrintDirectoryError(error,
                                "An error was encountered when attempting to read the service provider list " +
                                    services.GetPath() + ".  The access lists of the import file are used.",
                                "");
  }
  std::string contents;
  if (!qvnx::base::ReadWholeFile(file, contents)) {
    console.Print("ERROR: Unable to open the import file.\n");
    console.NoteFailure();
    return false;
  }
  std::vector<std::string> lines = csv::SplitCsvLines(contents);
  if (lines.empty()) return !console.failed();
  const csv::DeviceListCsvLayout layout = csv::ReadDeviceListCsvHeader(lines.front());
  devimport::DeviceContactWriter writer(
      addressType, [&console](uint32_t code, const std::string& text, const std::string& advice) {
        console.PrintDirectoryError(code, text, advice);
      });
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;  // a blank line names no device
    csv::DeviceCsvRow row = csv::ReadDeviceCsvLine(lines[i], layout);
    writer.ImportRow(devimport::PrepareDeviceImportRow(row, layout, services));
  }
  return !console.failed();
}
