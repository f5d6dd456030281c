/*
 * Reads the service entry, the registry, the directory, the share and the program files into an
 * InstalledState, and words such states as report lines. ReadInstalledState starts from what the
 * caller knows and lets the machine's own records overrule it. Its order matters: the directory
 * lookups need the names from the registry, and the template lookup needs the address type found
 * in the connector object. DescribeUninstall compares two states, so the first must be read before
 * anything is removed.
 */
#include "GwInstall/installer/install_report.h"

#include <filesystem>
#include <memory>

#include "GwInstall/installer/installer_names.h"
#include "common/config/address_space_entry.h"
#include "common/directory/naming_context.h"
#include "platform/base/win32_error.h"
#include "platform/directory/directory.h"
#include "platform/registry/registry.h"
#include "platform/service/service_control.h"
#include "platform/share/shares.h"

namespace gwinstall {

namespace {

namespace fs = std::filesystem;
namespace dir = qvnx::directory;

// Only the directory's "no such object" answer means absent; another failure gives kUnknown, so
// that an unreachable directory is not reported as a missing piece. Use `out` only after kPresent.
Presence Find(const std::string& path, std::unique_ptr<dir::DirectoryObject>* out = nullptr) {
  std::unique_ptr<dir::DirectoryObject> object;
  HRESULT hr = dir::OpenObject(path, object);
  if (out != nullptr) *out = std::move(object);
  return SUCCEEDED(hr) ? Presence::kPresent : hr == kNoSuchObject ? Presence::kAbsent : Presence::kUnknown;
}

// The names the Parameters values record, when all four are there.
bool ReadRecordedNames(ExchangeNames& n) {
  qvnx::registry::RegKey key;
  if (key.Open(qvnx::registry::Hive::kLocalMachine, kParameters) != ERROR_SUCCESS) return false;
  // Filled apart from `n`, so that one missing or empty value leaves the caller's names whole
  // instead of mixing two sources.
  ExchangeNames r;
  const std::pair<const char*, std::string*> values[] = {{"HomeDSA", &r.server},
                                                         {"ExchangeOrganization", &r.organization},
                                                         {"ExchangeAdminGroup", &r.admin_group},
                                                         {"ExchangeRoutingGroup", &r.routing_group}};
  for (const auto& [name, out] : values) {
    if (key.QueryString(name, *out) != ERROR_SUCCESS || out->empty()) return false;
  }
  // This also replaces n.root, which is not among the recorded values; ReadDirectoryState sets it
  // afterwards.
  n = r;
  return true;
}

// The type of the last address space entry, as the connector takes it.
std::string LastAddressType(dir::DirectoryObject& object) {
  std::vector<dir::Value> routing;
  // An unreadable list and an empty one both give "", and the caller then keeps the type it
  // already had.
  if (FAILED(object.GetEx("routingList", routing)) || routing.empty()) return "";
  return config::ParseAddressSpaceEntry(routing.back().text).type;
}

void ReadDirectoryState(InstalledState& s) {
  s.directory = SUCCEEDED(GetConfigurationNamingContext(s.names.root));
  if (!s.directory) {
    s.object = s.address_template = Presence::kUnknown;
    return;
  }
  std::unique_ptr<dir::DirectoryObject> object;
  s.object = Find(GatewayObjectPath(s.names, ConnectorObjectName(s.names.server)), &object);
  if (s.object == Presence::kPresent) {
    const std::string type = LastAddressType(*object);
    if (!type.empty()) s.address_type = type;
  }
  // Without a type no template path can be formed, so the template counts as absent. When the
  // connector object is gone, the type passed in by the caller still finds a template left behind.
  s.address_template = s.address_type.empty()
                           ? Presence::kAbsent
                           : Find(AddressTemplatePath(s.names.root, s.names.organization, "409", s.address_type));
}

// This and the next three functions word the subject of a line, and State adds the verdict. The
// program is shown only with a service, because s.program may hold a value the caller supplied.
std::string ServiceLine(const InstalledState& s) {
  return "service " + std::string(kService) + (s.service ? " (" + s.program + ")" : std::string());
}
std::string ObjectLine(const InstalledState& s) {
  return "connector object " + ConnectorObjectName(s.names.server) + " in the routing group " + s.names.routing_group;
}
std::string TemplateLine(const InstalledState& s) {
  return "address template " + (s.address_type.empty() ? std::string("of the connector's address type") : s.address_type);
}
std::string ShareLine(const InstalledState& s) {
  return "share \\\\" + s.names.server + "\\" + kService + (s.share ? " of " + s.share_directory : std::string());
}

// The caller chooses the words for both sides, so kPresent can read ": installed", ": NOT removed"
// or ": kept".
std::string State(Presence p, const char* yes, const char* no) {
  return p == Presence::kPresent ? std::string(": ") + yes
         : p == Presence::kAbsent ? std::string(": ") + no
                                  : std::string(": cannot be checked (the directory cannot be read)");
}
Presence Of(bool there) { return there ? Presence::kPresent : Presence::kAbsent; }

}  // namespace

// Needs names.root, directory and address_type, so call it on a state that ReadInstalledState has
// filled.
int CountDeviceContacts(const InstalledState& s) {
  const std::string& type = s.address_type;
  std::unique_ptr<dir::DirectorySearch> search;
  if (!s.directory || type.empty() || FAILED(dir::OpenSearch("LDAP://" + s.names.root, search))) return -1;
  search->SetSearchPreferences({dir::SearchScope::kSubtree, 1000});
  std::unique_ptr<dir::SearchResult> rows;
  if (FAILED(search->ExecuteSearch(DeviceContactsFilter(type), {"targetAddress"}, rows))) {
    return -1;
  }
  int count = 0;
  HRESULT hr;
  while ((hr = rows->GetNextRow()) == S_OK) {
    const std::vector<dir::Value>* target = rows->FindColumn("targetAddress");
    // The colon is part of the comparison: for the type PAGE the first five characters must be
    // "PAGE:", so "PAGE:12" counts while "PAGER:12" and "page:12" do not.
    if (target != nullptr && !target->empty() && target->front().text.compare(0, type.size() + 1, type + ":") == 0) ++count;
  }
  // The loop also ends on an error. A partial count is then dropped for -1, since it would pass
  // for the full number.
  return hr == dir::S_ADS_NOMORE_ROWS ? count : -1;
}

// device_contacts stays at -1 here; counting is a separate call.
InstalledState ReadInstalledState(const InstalledState& known) {
  InstalledState s;
  s.names = known.names;
  s.address_type = known.address_type;
  s.program = known.program;
  qvnx::service::ServiceConfig config;
  s.service = qvnx::service::QueryServiceConfig(kService, config) == ERROR_SUCCESS;
  std::vector<std::string> args;
  // Without a service entry s.program keeps the known path, so the file check below still works
  // after the service is gone.
  if (s.service) (void)qvnx::service::SplitImagePath(config.binary_path, s.program, args);
  (void)ReadRecordedNames(s.names);
  ReadDirectoryState(s);
  // Comes after ReadRecordedNames, so a recorded server name wins over this machine's own.
  const std::string server = s.names.server.empty() ? qvnx::share::LocalServerName() : s.names.server;
  fs::path shared;
  s.share = qvnx::share::ResolveShareDirectory(server, kService, shared) == ERROR_SUCCESS;
  std::error_code ec;
  // The directory the share offers (its entry below the shares may be a link to it).
  const fs::path offered = fs::canonical(shared, ec);
  // canonical fails when the directory does not exist; the path is then shown unresolved.
  s.share_directory = ec ? shared.string() : offered.string();
  const fs::path directory = fs::path(s.program).parent_path();
  // An empty program must be ruled out first, as its parent path is empty and the names would be
  // looked up in the current directory. symlink_status does not follow the link, so a qvnxgateway
  // link whose target is gone still counts as a file left behind. Either file is enough.
  s.program_files = !s.program.empty() && (fs::exists(fs::symlink_status(directory / "qvnxgateway", ec)) ||
                                           fs::exists(directory / "MessageID.dat", ec));
  return s;
}

std::vector<std::string> DescribeInstallation(const InstalledState& s) {
  const char* yes = "installed";
  const char* no = "NOT installed";
  return {ServiceLine(s) + State(Of(s.service), yes, no), ObjectLine(s) + State(s.object, yes, no),
          TemplateLine(s) + State(s.address_template, yes, no), ShareLine(s) + State(Of(s.share), yes, no)};
}

std::vector<std::string> DescribeInstallation(const InstallChoices& c) {
  InstalledState known;
  // The order is root, organization, administrative group, routing group, server. The root is left
  // empty because ReadDirectoryState looks it up.
  known.names = {"", c.organization, c.admin_group, c.routing_group, c.server};
  known.address_type = c.address_type;
  return DescribeInstallation(ReadInstalledState(known));
}

// `complete` is only ever turned false here, so the caller must set it to true beforehand.
std::vector<std::string> DescribeUninstall(const InstalledState& before, const InstalledState& after, bool& complete) {
  std::vector<std::string> lines;
  // A piece that was there before: removed, or still there (NOT removed, or kept when the administrator
  // chose to keep it).
  auto piece = [&](bool was, const std::string& what, Presence now, bool on_request) {
    if (!was) return;
    // kUnknown counts as incomplete too: a removal that cannot be confirmed is not reported as
    // done.
    if (!on_request && now != Presence::kAbsent) complete = false;
    lines.push_back(what + State(now, on_request ? "kept" : "NOT removed", "removed"));
  };
  // The wording comes from `before`, because the later state may no longer hold the program or the
  // shared directory.
  piece(before.service, ServiceLine(before), Of(after.service), false);
  piece(before.object == Presence::kPresent, ObjectLine(before), after.object, false);
  piece(before.program_files, "the connector's files in " + fs::path(before.program).parent_path().string(),
        Of(after.program_files), false);
  // The last argument marks a piece removed only on request: if it stays, it reads "kept" and
  // `complete` is untouched.
  piece(before.address_template == Presence::kPresent, TemplateLine(before), after.address_template, true);
  // With 5 contacts before and 2 after, the line says "3 removed, 2 kept". There is no line when
  // none were found or the first count failed with -1.
  if (before.device_contacts > 0) {
    lines.push_back("device contacts of the type " + before.address_type + ": " +
                    (after.device_contacts < 0 ? "cannot be counted (the directory cannot be read)"
                                               : std::to_string(before.device_contacts - after.device_contacts) +
                                                     " removed, " + std::to_string(after.device_contacts) + " kept"));
  }
  piece(before.share, ShareLine(before), Of(after.share), false);
  return lines;
}

}  // namespace gwinstall
