#pragma once
// The daily device export: every device contact of the connector's address type in the forest root
// domain, one DeviceListCsv line each (common/csv/device_list_csv.h), in "AutoExport.csv" in the
// program directory. The dispatcher's daily export thread runs it (CallThread::SetDailyExport).
//
// The file is replaced whole: the list is built in memory and written to a temp file that is renamed
// over the old one, so a run that fails part way (directory unreachable, search broken off, disk full,
// program directory not writable) leaves the previous file as it was, and no reader ever sees half a
// list. Each such failure is written as an error event (1001 with the reason); a run that succeeds
// writes one trace line (category 32).
//
// Runs on the calling thread; it keeps nothing between runs and takes no lock (one run at a time is the
// dispatcher's rule).

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/base/hresult.h"

inline constexpr const char* kAutoExportFileName = "AutoExport.csv";

// Exports to AutoExportFilePath() with the configured address type (Configuration().AddressType).
void AutoExportDevices();

// The service's program directory (GetInstallDirectory of the running service; the root's program
// directory when that cannot be read) followed by "AutoExport.csv".
std::filesystem::path AutoExportFilePath();

// The export itself. The search: base "LDAP://" + the forest root domain (GetConfigurationNamingContext),
// subtree, pages of 1000, filter (targetAddress=<addressType>:*) with the type escaped. A row is written
// when its targetAddress is longer than `addressType` and begins with it (case-sensitive), its first
// extensionData value is a DeviceRecord and that record decodes; other rows are left out. Column 1 is
// the contact's container (its name without the first part; empty when that does not parse).
// Returns S_OK with `devices` (optional) set to the number of lines written, or the failing step's
// result; on failure the file is untouched and the event has been written.
[[nodiscard]] HRESULT ExportDevicesToFile(const std::string& addressType, const std::filesystem::path& file,
                            int32_t* devices = nullptr);
