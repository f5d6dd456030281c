/*
 * Turns the paging contacts of the directory into a CSV file. ExportDevicesToFile does the work in
 * three steps: it asks for the naming context, has csv::ExportDeviceList search below it and hand
 * back text through hooks, then writes that text to disk. A step that fails reports its own error
 * event and returns before the next one starts. AutoExportDevices supplies the configured address
 * type and the path from AutoExportFilePath, and drops the result.
 */
#include "QVNXGateway/export/auto_export.h"

#include <cerrno>
#include <cstring>

#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/process/service_process.h"
#include "common/csv/device_list_export.h"
#include "common/directory/naming_context.h"
#include "common/directory/parent_container.h"
#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/base/strings.h"
#include "platform/base/win32_error.h"

namespace {

using qvnx::base::Format;

// The file holds access lists, whose entries may carry provider passwords: no access for others.
constexpr unsigned kFileMode = 0640;

void ReportFailure(const std::string& text) { ReportErrorEvent(kEventText, text.c_str()); }

// Maps the errno of a failed file write to the result the caller sees. An errno not listed here,
// such as ENOSPC for a full disk, becomes the general ERROR_WRITE_FAULT.
[[nodiscard]] HRESULT WriteFailure(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EROFS: return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    default: return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
  }
}

}  // namespace

std::filesystem::path AutoExportFilePath() {
  std::string directory;
  if (FAILED(GetInstallDirectory(GetServiceName(), directory)) || directory.empty()) {
    return qvnx::base::ProgramDirectory() / kAutoExportFileName;
  }
  // The strings are joined without a separator, so the directory has to end in one; the fallback
  // above gets its separator from the path operator.
  return std::filesystem::path(directory + kAutoExportFileName);
}

HRESULT ExportDevicesToFile(const std::string& addressType, const std::filesystem::path& file, int32_t* devices) {
  std::string base;
  HRESULT hr = GetConfigurationNamingContext(base);
  if (FAILED(hr)) {
    ReportFailure(Format("The daily device export could not read the domain name from the directory (0x%08X). "
                         "%s was not changed.",
                         static_cast<uint32_t>(hr), file.string().c_str()));
    return hr;
  }

  // The list is built whole in memory and written at once, so a failed search leaves the old file.
  std::string list;
  csv::DeviceListExportHooks hooks;
  hooks.Write = [&list](const std::string& bytes) {
    list += bytes;
    return true;
  };
  hooks.FindContainer = [](const std::string& dn, std::string& container) {
    // Cleared first, so a name that ParentDnOf cannot take apart gives an empty container.
    container.clear();
    ParentDnOf(dn, container);
  };
  hooks.LeftOut = [](const std::string& dn, const std::string& why) {
    ReportFailure(Format("The daily device export left out %s. %s.", dn.c_str(), why.c_str()));
  };
  int32_t written = 0;
  hr = csv::ExportDeviceList("LDAP://" + base, addressType, hooks, &written);
  if (FAILED(hr)) {
    ReportFailure(Format("The daily device export could not search the directory below %s (0x%08X). "
                         "%s was not changed.",
                         base.c_str(), static_cast<uint32_t>(hr), file.string().c_str()));
    return hr;
  }

  if (!qvnx::base::WriteFileAtomic(file, list, kFileMode)) {
    // Copied at once, because building and writing the event can change errno before WriteFailure
    // maps it.
    int error = errno;
    ReportFailure(Format("The daily device export could not write %s: %s. The previous file was not changed.",
                         file.string().c_str(), std::strerror(error)));
    return WriteFailure(error);
  }
  TraceEvent(kTraceService, Format("AutoExportDevices: %d devices written to %s", written, file.string().c_str()));
  if (devices != nullptr) *devices = written;
  return S_OK;
}

// A failure has written its event; the previous file stays, and tomorrow's export tries again.
void AutoExportDevices() { (void)ExportDevicesToFile(Configuration().AddressType, AutoExportFilePath()); }
