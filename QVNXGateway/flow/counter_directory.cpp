// The counter write-back's directory side: finding a device contact's record by an ambiguous-name
// search and writing the record back.

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/flow/counter_write_back.h"
#include "common/directory/naming_context.h"
#include "common/directory/octets.h"
#include "platform/directory/directory.h"
#include "platform/directory/filter.h"

namespace dir = qvnx::directory;

namespace {

void Trace(const std::string& text) { TraceEvent(kTraceCallList, text); }

// Rows fetched per page, not a limit on the result: 2500 matches arrive in three pages.
constexpr int32_t kPageSize = 1000;

}  // namespace

// Assigns record and distinguishedName only together, from a row that passed every check, so a
// result of 0 leaves the caller's strings as they were.
int DirectoryCounterStore::GetExtensionData(const std::string& name, std::string& record,
                                            std::string& distinguishedName) {
  if (name.empty()) return 0;
  std::string namingContext;
  if (FAILED(GetDefaultNamingContext(namingContext))) return 0;
  const std::string path = "LDAP://" + namingContext;
  Trace("In GetExtensionData with path of " + path);
  const std::string filter = dir::AnrFilter(name);
  Trace("filter is " + filter);

  std::unique_ptr<dir::DirectorySearch> search;
  if (FAILED(dir::OpenSearch(path, search))) return 0;
  search->SetSearchPreferences({dir::SearchScope::kSubtree, kPageSize});
  std::unique_ptr<dir::SearchResult> rows;
  // Success only means that the search ran; it may still have no rows, in which case found stays
  // 0.
  if (FAILED(search->ExecuteSearch(filter, {"objectClass", "extensionData", "distinguishedName"}, rows))) return 0;
  Trace("Found AD entry");
  int found = 0;
  // Any result but S_OK ends the loop, a failure part way included; what earlier rows gave is
  // still returned.
  while (rows->GetNextRow() == S_OK) {
    std::vector<dir::Value> dn;
    if (FAILED(rows->GetColumn("distinguishedName", dn)) || dn.empty()) continue;
    std::vector<dir::Value> data;
    if (FAILED(rows->GetColumn("extensionData", data)) || data.empty()) continue;
    std::string text;
    // Decoded into a local string, so a value that cannot be read as a device record leaves the
    // result of an earlier row intact.
    if (!ReadDeviceRecordOctets(data.front().text, text)) continue;
    // When several objects carry a record, the last one found counts.
    distinguishedName = dn.front().text;
    record = std::move(text);
    found = 1;
  }
  return found;
}

void DirectoryCounterStore::WriteExtensionData(const std::string& distinguishedName, const std::string& record) {
  const std::string path = "LDAP://" + distinguishedName;
  Trace("Setting extension data for " + path + ".");
  dir::Value value;
  StringToOctetArray(record, value);
  std::unique_ptr<dir::DirectoryObject> object;
  if (FAILED(dir::OpenObject(path, object))) {
    Trace("An error was encountered when attempting to open the Extension Data for the object " + path +
          ".  An IADsUser interface could not be obtained.");
    return;
  }
  // As in ADSI, PutEx only changes the object's local property cache; the directory gets the new
  // value when SetInfo runs.
  if (FAILED(object->PutEx(dir::PropertyOp::kUpdate, "extensionData", {value}))) {
    Trace("An error was encountered when attempting to put the Extension Data for the object " + path +
          ".  The extensionData property could not be written.");
  }
  if (FAILED(object->SetInfo())) {
    Trace("An error was encountered when attempting to set the Extension Data for the object " + path +
          ".  The extensionData property could not be saved.");
  }
}
