/*
 * Runs the device export: finds the domain's naming context, asks for a file, has the list written
 * on a worker through hooks, then commits the file and reports the end. The hooks tie the list
 * writer to the file, the progress window and the boxes. Since they are called from the work, they
 * reach the windows only through UpdateProgress and OnWindowThread. Trouble with a single device
 * is shown and the export goes on; a failed search or write ends it without a commit.
 */
#include "QVNXAdmin/devices/device_export_command.h"

#include <cstring>

#include "common/csv/device_list_export.h"
#include "common/csv/replacement_file.h"
#include "common/directory/naming_context.h"
#include "common/directory/parent_container.h"
#include "common/errors/error_text.h"
#include "platform/console/mmc.h"
#include "platform/directory/directory_errors.h"
#include "platform/console/runtime/console_runtime.h"

namespace qvnxadmin::devices {

namespace {

// The list holds access lists, whose entries may carry provider passwords.
constexpr unsigned kFileMode = 0640;

const std::string kAccessDevice = "An error was encountered when attempting to access the device object ";

// `file` must be the object whose operation just failed: both the path and the error number are
// read from it here.
void ShowFileError(qvnx::console::Prompter& prompter, const std::string& what, const ReplacementFile& file) {
  prompter.Show(kAdministrationCaption, what + " " + file.target().string() + ": " + std::strerror(file.error()),
                MB_ICONEXCLAMATION | MB_OK);
}

// The container of one device: the device's own name without its first part, with no directory call
// (the name comes from the search, so only a name the server itself returned could fail to parse). A
// failure is shown right away (on the windows' thread: this runs in the export's work) and leaves the
// column empty.
void FindContainer(DeviceCommandWindows& windows, qvnx::console::Prompter& prompter, const std::string& dn,
                   std::string& container) {
  // Cleared first, so that a name from the previous device cannot end up in this one's line.
  container.clear();
  if (ParentDnOf(dn, container)) return;
  const std::string text = kAccessDevice + dn + ".  A failure occurred when obtaining information for the object.";
  // Capturing by reference is sound because OnWindowThread returns only after the box has been
  // closed.
  windows.OnWindowThread([&] {
    ShowDeviceDirectoryError(prompter, static_cast<uint32_t>(qvnx::directory::E_ADS_BAD_PATHNAME), text,
                             advice::kContainerNotInExport);
  });
}

// Writes the list into `out` off the windows' thread; the result of csv::ExportDeviceList.
[[nodiscard]] HRESULT WriteList(const ConnectorDeviceContext& connector, const std::string& basePath, ReplacementFile& out,
                  DeviceCommandWindows& windows, qvnx::console::Prompter& prompter) {
  // The hooks hold references to this function's arguments. They stay valid because RunBusy
  // returns only when the work has ended, so no hook is called later.
  csv::DeviceListExportHooks hooks;
  hooks.Write = [&out](const std::string& bytes) { return out.Append(bytes); };
  hooks.Progress = [&windows](const std::string& dn) { windows.UpdateProgress(dn); };
  hooks.FindContainer = [&windows, &prompter](const std::string& dn, std::string& container) {
    FindContainer(windows, prompter, dn, container);
  };
  // Unlike a missing container, which costs only a column, this reports a device that gets no line
  // at all.
  hooks.LeftOut = [&windows, &prompter](const std::string& dn, const std::string& why) {
    windows.OnWindowThread([&] {
      prompter.Show(kAdministrationCaption, kAccessDevice + dn + ".  " + why + "; the device was left out of the file.",
                    MB_ICONEXCLAMATION | MB_OK);
    });
  };
  windows.OpenProgress(ExportProgressWindow());
  // Only this call runs as work; opening and closing the progress window stay on the calling
  // thread.
  HRESULT hr = windows.RunBusy([&] { return csv::ExportDeviceList(basePath, connector.AddressType, hooks); });
  windows.CloseProgress();
  return hr;
}

}  // namespace

FileDialogSpec ExportFileDialog() {
  return {"Export Device List To", "*.csv", "Comma Delimited (*.csv)|*.csv||", true};
}

ProgressSpec ExportProgressWindow() { return {"Export Text Message Device List", "Exporting devices to file..."}; }

void ExportDevices(const ConnectorDeviceContext& connector, DeviceCommandWindows& windows,
                   qvnx::console::Prompter& prompter) {
  std::string base;
  // Asked before the file dialog, so that without a domain to search the administrator is not made
  // to choose a file.
  HRESULT hr = GetDefaultNamingContext(base);
  if (FAILED(hr)) {
    ShowDeviceDirectoryError(prompter, static_cast<uint32_t>(hr),
                             "An error was encountered when attempting to read the default naming context of the "
                             "domain.  No devices were exported.",
                             nullptr);
    return;
  }
  const std::string file = windows.ChooseFile(ExportFileDialog());
  if (file.empty()) return;

  windows.SetWaitCursor(true);
  ReplacementFile out(file, kFileMode);
  if (!out.Open()) {
    // The wait cursor is turned off before each box that ends the command, since the box waits for
    // the administrator.
    windows.SetWaitCursor(false);
    ShowFileError(prompter, "Unable to create the export file", out);
    return;
  }
  const std::string basePath = "LDAP://" + base;
  hr = WriteList(connector, basePath, out, windows, prompter);
  // Commit is tried only after a successful export, so a partial list never replaces the old file.
  // A failed write has its own code because its cause lies in the file, not in the directory; it
  // must be caught here, before the general FAILED test below would report it as a search failure.
  if (hr == csv::kExportWriteFailed || (SUCCEEDED(hr) && !out.Commit())) {
    windows.SetWaitCursor(false);
    ShowFileError(prompter, "Unable to write the export file", out);
    return;
  }
  windows.SetWaitCursor(false);
  if (FAILED(hr)) {
    ShowDeviceDirectoryError(prompter, static_cast<uint32_t>(hr),
                             "An error was encountered when attempting to search the directory object " + basePath +
                                 ".  The export file " + file + " was not written.",
                             nullptr);
    return;
  }
  prompter.Show(kAdministrationCaption, kExportComplete, MB_ICONINFORMATION | MB_OK);
}

}  // namespace qvnxadmin::devices
