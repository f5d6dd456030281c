/*
 * Loads the provider list and the whole import file, then hands both to the shared importer, whose
 * writer reports failures through a callback to the console. An unreadable provider list does not
 * stop the run, but an unreadable import file ends it before any line is handled.
 */
#include "QVNXImpExp/csv_import.h"

#include "common/devimport/device_list_import.h"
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
  // The callback holds the console by reference, so the console must outlive the writer.
  devimport::DeviceContactWriter writer(
      addressType, [&console](uint32_t code, const std::string& text, const std::string& advice) {
        console.PrintDirectoryError(code, text, advice);
      });
  devimport::ImportDeviceList(contents, services, writer);
  // The flag is never reset, so one failed line makes the result false even when all others went
  // in.
  return !console.failed();
}
