#pragma once
// The "-E" command: every device contact of one address type in the domain of the directory's default
// naming context, one DeviceListCsv line each (common/csv), into a file. The file is replaced whole
// (replacement_file.h): a run that fails leaves the previous file as it was.

#include <string>

#include "QVNXImpExp/console.h"

// Exports to `file`. Failures (naming context, file, search) are printed and make the result false;
// a device whose container cannot be found is still written, with an empty first column, after its
// report.
bool ExportDevicesToCsv(const std::string& addressType, const std::string& file, ImpExpConsole& console);

// The DN of the container that holds the object `dn`, taken from the name (ParentDnOf). On failure
// `container` is left empty and the failure is printed with the export's texts.
void GetDeviceContainer(const std::string& dn, std::string& container, ImpExpConsole& console);
