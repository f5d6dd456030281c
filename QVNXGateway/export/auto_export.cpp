#include "QVNXGateway/export/auto_export.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/export/parent_container.h"
#include "QVNXGateway/service/service_process.h"
#include "common/csv/device_list_csv.h"
#include "common/device/device_record.h"
#include "common/directory/naming_context.h"
#include "common/directory/octets.h"
#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/directory/directory.h"
#include "platform/directory/filter.h"

namespace {

namespace dir = qvnx::directory;
using qvnx::base::Format;

constexpr int32_t kPageSize = 1000;
// The file holds access lists, whose entries may carry provider passwords: no access for others.
constexpr unsigned kFileMode = 0640;

const std::vector<std::string> kAttributes = {"objectClass",  "targetAddress",    "distinguishedName",
                                              "extensionData", "displayName",     "mailNickname",
                                              "legacyExchangeDN", "extensionAttribute1"};

void ReportFailure(const std::string& text) { ReportErrorEvent(kEventText, text.c_str()); }

// The first value of a column of the current row; false when the row has none.
bool FirstValue(dir::SearchResult& rows, const char* name, std::string& out) {
  std::vector<dir::Value> values;
  if (FAILED(rows.GetColumn(name, values)) || values.empty()) return false;
  out = values.front().text;
  return true;
}

// The line of the current row, or "" when the row is not a device of this connector.
std::string DeviceLine(dir::SearchResult& rows, const std::string& addressType) {
  std::string targetAddress;
  FirstValue(rows, "targetAddress", targetAddress);
  if (targetAddress.size() <= addressType.size() || !targetAddress.starts_with(addressType)) return {};
  std::string octets;
  std::string recordText;
  if (!FirstValue(rows, "extensionData", octets) || !ReadDeviceRecordOctets(octets, recordText)) return {};
  csv::DeviceCsvContact contact;
  if (device::DecodeDeviceRecord(recordText, contact.Record) != 1) return {};

  std::string dn;
  FirstValue(rows, "distinguishedName", dn);
  FirstValue(rows, "mailNickname", contact.Alias);
  FirstValue(rows, "displayName", contact.DisplayName);
  FirstValue(rows, "legacyExchangeDN", contact.LegacyExchangeDn);
  std::string reminders;
  if (FirstValue(rows, "extensionAttribute1", reminders)) contact.ReminderSettings = reminders;
  GetParentContainerDN(dn, contact.Container);
  return csv::FormatDeviceCsvLine(csv::DeviceCsvRowOf(contact));
}

HRESULT WriteFailure(int error) {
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

  std::unique_ptr<dir::DirectorySearch> search;
  std::unique_ptr<dir::SearchResult> rows;
  hr = dir::OpenSearch("LDAP://" + base, search);
  if (SUCCEEDED(hr)) {
    search->SetSearchPreferences({dir::SearchScope::kSubtree, kPageSize});
    hr = search->ExecuteSearch(dir::PrefixFilter("targetAddress", addressType + ":"), kAttributes, rows);
  }
  std::string list = csv::DeviceListCsvHeaderLine();
  int32_t written = 0;
  while (SUCCEEDED(hr)) {
    hr = rows->GetNextRow();
    if (hr != S_OK) break;
    std::string line = DeviceLine(*rows, addressType);
    if (line.empty()) continue;
    list += line;
    ++written;
  }
  if (FAILED(hr)) {
    ReportFailure(Format("The daily device export could not search the directory below %s (0x%08X). "
                         "%s was not changed.",
                         base.c_str(), static_cast<uint32_t>(hr), file.string().c_str()));
    return hr;
  }

  if (!qvnx::base::WriteFileAtomic(file, list, kFileMode)) {
    int error = errno;
    ReportFailure(Format("The daily device export could not write %s: %s. The previous file was not changed.",
                         file.string().c_str(), std::strerror(error)));
    return WriteFailure(error);
  }
  TraceEvent(kTraceService, Format("AutoExportDevices: %d devices written to %s", written, file.string().c_str()));
  if (devices != nullptr) *devices = written;
  return S_OK;
}

void AutoExportDevices() { ExportDevicesToFile(Configuration().AddressType, AutoExportFilePath()); }
