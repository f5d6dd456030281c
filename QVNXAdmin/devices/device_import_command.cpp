/*
 * Runs the device import: reads the chosen file whole, loads the provider list, then feeds both to
 * the shared import with a writer for the contacts. Unlike the export it does not use RunBusy but
 * holds the calling thread throughout, so its boxes can be shown directly and UpdateProgress has
 * to repaint the window itself.
 */
#include "QVNXAdmin/devices/device_import_command.h"

#include "common/devimport/device_list_import.h"
#include "common/services/service_list.h"
#include "platform/base/files.h"
#include "platform/console/mmc.h"
#include "platform/console/runtime/console_runtime.h"

namespace qvnxadmin::devices {

FileDialogSpec ImportFileDialog() {
  // The spaces around the pattern do no harm, as QtFileFilter trims each part.
  return {"Import Device List From", "*.csv", "Comma Delimited (*.csv)| *.csv ||", false};
}

ProgressSpec ImportProgressWindow() { return {"Import Text Message Device List", "Importing devices from file..."}; }

void ImportDevices(const ConnectorDeviceContext& connector, DeviceCommandWindows& windows,
                   qvnx::console::Prompter& prompter) {
  const std::string file = windows.ChooseFile(ImportFileDialog());
  if (file.empty()) return;
  std::string contents;
  // Read before the provider list, so an unreadable file ends the command without touching the
  // server's share.
  if (!qvnx::base::ReadWholeFile(file, contents)) {
    prompter.Show(kAdministrationCaption, kImportFileNotOpened, MB_ICONEXCLAMATION | MB_OK);
    return;
  }
  CServiceList services;
  // The server must be set first: it tells the list whose share to read.
  services.SetServer(connector.ServerName);
  services.ReadServiceFile();

  devimport::DeviceContactWriter writer(
      connector.AddressType, [&prompter](uint32_t code, const std::string& text, const std::string& advice) {
        // The report takes null, not an empty text, for no advice.
        ShowDeviceDirectoryError(prompter, code, text, advice.empty() ? nullptr : advice.c_str());
      });
  windows.SetWaitCursor(true);
  windows.OpenProgress(ImportProgressWindow());
  devimport::ImportDeviceList(contents, services, writer,
                              [&windows](const std::string& name) { windows.UpdateProgress(name); });
  windows.CloseProgress();
  windows.SetWaitCursor(false);
  // Shown even when some lines failed; those had their own boxes.
  prompter.Show(kAdministrationCaption, kImportComplete, MB_ICONINFORMATION | MB_OK);
}

}  // namespace qvnxadmin::devices
