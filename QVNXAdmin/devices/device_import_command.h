#pragma once
// "Import Devices..." of the connector node: reads a DeviceListCsv file the administrator chooses and,
// line by line, creates, updates or deletes device contacts with the service providers of the
// Services.dat on the connector server's share (common/devimport, the same import as the utility's).
// A progress window shows the line's display name; each directory failure is shown in a box and the
// import goes on with the next line; the end is reported in a box.
//
// Runs on the console's thread from start to end; the windows are repainted explicitly.

#include "QVNXAdmin/devices/device_command_windows.h"

namespace qvnxadmin::devices {

// The open dialog of the import.
FileDialogSpec ImportFileDialog();
// Its progress window.
ProgressSpec ImportProgressWindow();

inline constexpr const char* kImportComplete = "The import of devices is complete.";
inline constexpr const char* kImportFileNotOpened = "Unable to open the import file.";

// The command. A Services.dat that cannot be read leaves the provider list empty (the lines keep their
// own access lists) and is not reported. A file that cannot be read shows kImportFileNotOpened and
// ends the command.
void ImportDevices(const ConnectorDeviceContext& connector, DeviceCommandWindows& windows,
                   qvnx::console::Prompter& prompter);

}  // namespace qvnxadmin::devices
