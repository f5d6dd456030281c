/*
 * Writes the device contacts of one address type to a CSV file through a replacement that takes
 * the old file's place only at the final commit. The shared export routine does the search and
 * calls back through three hooks: to write bytes, to find a device's container and to report a
 * device left out. Failures go to the console, whose failed flag also decides the result of a run
 * that reached the commit.
 */
#include "QVNXImpExp/csv_export.h"

#include <cstring>

#include "common/csv/device_list_export.h"
#include "common/errors/error_text.h"
#include "common/directory/naming_context.h"
#include "common/directory/parent_container.h"
#include "platform/directory/directory_errors.h"
#include "common/csv/replacement_file.h"

namespace {

// The list holds access lists, whose entries may carry provider passwords.
constexpr unsigned kFileMode = 0640;

// Ends in "to" and a blank, so the text added to it has to begin with a verb.
const std::string kEncountered = "An error was encountered when attempting to ";

}  // namespace

void GetDeviceContainer(const std::string& dn, std::string& container, ImpExpConsole& console) {
  container.clear();
  // The search gives every device's own name: its container is that name without the first part, with
  // no directory call (which could only fail on a name the server itself returned).
  if (ParentDnOf(dn, container)) return;
  // No directory call has failed here, so the code for a bad path name is supplied by hand.
  console.PrintDirectoryError(static_cast<uint32_t>(qvnx::directory::E_ADS_BAD_PATHNAME),
                              kEncountered + "access the device object " + dn +
                                  ".  A failure occurred when obtaining information for the object.",
                              advice::kContainerNotInExport);
}

bool ExportDevicesToCsv(const std::string& addressType, const std::string& file, ImpExpConsole& console) {
  std::string base;
  HRESULT hr = GetDefaultNamingContext(base);
  if (FAILED(hr)) {
    console.PrintDirectoryError(hr,
                                kEncountered + "read the default naming context of the domain.  The file " + file +
                                    " was not written.",
                                "");
    return false;
  }
  // Opened before the search, so a place that cannot be written is reported without searching the
  // directory.
  ReplacementFile out(file, kFileMode);
  if (!out.Open()) {
    console.PrintError("Unable to create the export file " + file + ": " + std::strerror(out.error()));
    return false;
  }

  const std::string basePath = "LDAP://" + base;
  csv::DeviceListExportHooks hooks;
  // The hooks capture locals by reference and must not be kept beyond this function.
  hooks.Write = [&out](const std::string& bytes) { return out.Append(bytes); };
  hooks.FindContainer = [&console](const std::string& dn, std::string& container) {
    GetDeviceContainer(dn, container, console);
  };
  hooks.LeftOut = [&console](const std::string& dn, const std::string& why) {
    console.PrintError(kEncountered + "export the device object " + dn + ".  " + why +
                       "; the device was left out of the file.");
  };
  hr = csv::ExportDeviceList(basePath, addressType, hooks);
  // Tested ahead of the general failure, because the reason for a failed write is in out.error()
  // and the text below speaks of a search.
  if (hr == csv::kExportWriteFailed) {
    console.PrintError("Unable to write the export file " + file + ": " + std::strerror(out.error()));
    return false;
  }
  if (FAILED(hr)) {
    console.PrintDirectoryError(hr,
                                kEncountered + "search the directory object " + basePath + ".  The file " + file +
                                    " was not written.",
                                "");
    return false;
  }
  // An earlier write error blocks the commit even if the export returned success.
  if (out.error() != 0 || !out.Commit()) {
    console.PrintError("Unable to write the export file " + file + ": " + std::strerror(out.error()));
    return false;
  }
  // Reports on single devices do not stop the commit, but they make the result false.
  return !console.failed();
}
