#pragma once
// "Export Devices..." of the connector node: every device contact of the connector's address type in
// the domain of the directory's default naming context, one DeviceListCsv line each (common/csv),
// into a file the administrator chooses. A progress window shows the device being read; the end is
// reported in a box.
//
// The file is replaced whole (common/csv/replacement_file.h): an export that fails leaves the file
// that was there as it was, and the failure is reported instead of the completion message.
//
// Runs on the console's thread from start to end; the windows are repainted explicitly.

#include "QVNXAdmin/devices/device_command_windows.h"

namespace qvnxadmin::devices {

// The save dialog of the export.
FileDialogSpec ExportFileDialog();
// Its progress window.
ProgressSpec ExportProgressWindow();

inline constexpr const char* kExportComplete = "The export of devices is complete.";

// The command. Boxes: a container that cannot be found (one box per device; its line is written with
// an empty first column), a naming context, search, or file that fails (the export ends), else
// kExportComplete.
void ExportDevices(const ConnectorDeviceContext& connector, DeviceCommandWindows& windows,
                   qvnx::console::Prompter& prompter);

}  // namespace qvnxadmin::devices
