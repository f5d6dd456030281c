#include "GwInstall/installer/install_flow.h"

#include <filesystem>
#include <memory>

#include "GwInstall/directory_names.h"
#include "GwInstall/gwinstall.h"
#include "GwInstall/installer/connector_prerequisites.h"
#include "GwInstall/installer/install_checks.h"
#include "GwInstall/installer/installer_names.h"
#include "GwInstall/installer/restore_connector.h"
#include "GwInstall/installer/saved_connector.h"
#include "GwInstall/installer/service_settings.h"
#include "common/config/address_space_entry.h"
#include "common/directory/naming_context.h"
#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/directory/directory.h"
#include "platform/eventlog/eventlog.h"
#include "platform/registry/registry.h"
#include "platform/service/service_control.h"
#include "platform/service/service_host.h"
#include "platform/share/shares.h"

namespace gwinstall {

namespace fs = std::filesystem;
using qvnx::registry::Hive;
using qvnx::registry::RegKey;

namespace {

// The class of the gateway's directory object, as the connector checks it.
constexpr const char* kGatewayObjectGuid = "61DF5950-E40A-11ce-A2C9-00AA0040E865";
constexpr size_t kNameSize = 512;

template <typename First, typename Next, typename Done>
std::vector<std::string> Collect(First first, Next next, Done done) {
  std::vector<std::string> names;
  char name[kNameSize];
  for (int more = first(name); more; more = next(name)) names.emplace_back(name);
  done();
  return names;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names) {
    if (n == name) return true;
  }
  return false;
}

std::string ReadParameter(const char* name) {
  RegKey key;
  std::string value;
  // A value that is missing or cannot be read reads as empty, as when nothing was installed.
  if (key.Open(Hive::kLocalMachine, kParameters) != ERROR_SUCCESS || key.QueryString(name, value) != ERROR_SUCCESS) {
    value.clear();
  }
  return value;
}

// The connector installed before this run, as the Parameters values of its service entry name it.
struct Previous {
  bool complete = false;  // the four values that name its connector object are there
  InstallChoices choices;
};

Previous ReadPrevious(const InstallChoices& now) {
  Previous p;
  qvnx::service::ServiceConfig config;
  if (qvnx::service::QueryServiceConfig(kService, config) != ERROR_SUCCESS) return p;
  InstallChoices& c = p.choices;
  c = now;
  c.server = ReadParameter("HomeDSA");
  c.organization = ReadParameter("ExchangeOrganization");
  c.admin_group = ReadParameter("ExchangeAdminGroup");
  c.routing_group = ReadParameter("ExchangeRoutingGroup");
  p.complete = !c.server.empty() && !c.organization.empty() && !c.admin_group.empty() && !c.routing_group.empty();
  return p;
}

// Removes the installed connector and takes over the settings of its connector object and of the
// object the new install will replace (both through RemoveService, which keeps them in the library),
// so that an object that is there is never replaced by the default configuration.
bool RemoveForInstall(const Previous& p, const InstallChoices& c) {
  if (p.complete && !RemoveService(p.choices.server.c_str(), kService, p.choices.organization.c_str(),
                                   p.choices.admin_group.c_str(), p.choices.routing_group.c_str())) {
    return false;
  }
  const bool same = p.complete && p.choices.server == c.server && p.choices.organization == c.organization &&
                    p.choices.admin_group == c.admin_group && p.choices.routing_group == c.routing_group;
  if (same) return true;
  return RemoveService(c.server.c_str(), kService, c.organization.c_str(), c.admin_group.c_str(),
                       c.routing_group.c_str()) != 0;
}

// The connector objects an install replaces: the installed connector's and the one of the new names.
std::vector<ExchangeNames> ReplacedObjects(const Previous& p, const InstallChoices& c) {
  std::vector<ExchangeNames> names;
  if (p.complete) {
    names.push_back({"", p.choices.organization, p.choices.admin_group, p.choices.routing_group, p.choices.server});
  }
  names.push_back({"", c.organization, c.admin_group, c.routing_group, c.server});
  return names;
}

// A connector that ran before the install but does not run now: the install gave up waiting for its
// stop (the stop was sent, so it stops later), or it stopped and was not started again.
bool StoppedByTheInstall(const SavedConnector& saved) {
  qvnx::service::ServiceStatus status;
  if (!saved.running || qvnx::service::QueryServiceStatus(kService, status) != ERROR_SUCCESS) return false;
  return status.current_state == qvnx::service::SERVICE_STOP_PENDING ||
         status.current_state == qvnx::service::SERVICE_STOPPED;
}

// After a failed install: the connector installed before again, from its saved copy, or no half-made
// service entry when there was none. The copy stays when it could not be put back whole, and the
// outcome says how to put it back later. A connector that no longer runs is said to be stopped, with
// the command that starts it.
void RestorePrevious(const SavedConnector& saved, InstallOutcome& out) {
  const std::filesystem::path file = SavedConnectorPath();
  std::string why;
  if (RestoreConnector(saved, why)) {
    std::error_code ec;
    fs::remove(file, ec);
    if (StoppedByTheInstall(saved)) {
      out.restore = "The connector installed before is installed, but it was stopped and does NOT run now; once it "
                    "has stopped, start it with: qvnx-sc start " + std::string(kService);
    } else if (saved.service || !saved.objects.empty()) {
      out.restore = "The connector installed before is as it was.";
    }
    return;
  }
  out.restore = "The connector installed before was NOT put back: " + why + ".\nIts settings are saved in " +
                file.string() + "; put it back with: gwinstall --restore " + file.string();
}

// The address type of the connector object whose configuration and address space the install carries
// over (the last one saved: RemoveService loads them in that order), taken from the last entry of its
// address space as the connector takes it; "PAGE" for a first install.
std::string CarriedAddressType(const SavedConnector& saved) {
  for (auto object = saved.objects.rbegin(); object != saved.objects.rend(); ++object) {
    for (const qvnx::directory::Attribute& a : object->attributes) {
      if (qvnx::base::EqualsNoCase(a.name, "routingList") && !a.values.empty()) {
        const std::string type = config::ParseAddressSpaceEntry(a.values.back().text).type;
        if (!type.empty()) return type;
      }
    }
    break;
  }
  return "PAGE";
}

bool ConnectorObjectInstalled(const InstallChoices& c) {
  ExchangeNames names{"", c.organization, c.admin_group, c.routing_group, c.server};
  std::unique_ptr<qvnx::directory::DirectoryObject> object;
  return SUCCEEDED(GetConfigurationNamingContext(names.root)) &&
         SUCCEEDED(qvnx::directory::OpenObject(GatewayObjectPath(names, ConnectorObjectName(c.server)), object));
}

// The connector program in the program directory, as a link to the shipped program.
bool PlaceProgram(const InstallChoices& c, std::string& error) {
  std::error_code ec;
  fs::path placed;
  if (qvnx::service::PlaceProgram(c.gateway_program, c.program_directory, placed, ec, "qvnxgateway")) return true;
  error = fs::exists(c.gateway_program)
              ? "the connector program cannot be placed in " + c.program_directory + ": " + ec.message()
              : "the connector program " + c.gateway_program + " does not exist";
  return false;
}

// The template directory of the address type below the server's share "address" (made under the
// root's shares when the server has none), with the shipped template files copied in.
std::string PlaceTemplates(const InstallChoices& c) {
  fs::path address;
  if (qvnx::share::ResolveShareDirectory(c.server, "address", address) != ERROR_SUCCESS) {
    address = qvnx::base::RootDirectory() / "shares" / c.server / "address";
  }
  fs::path templates = address / c.address_type / "i386";
  std::error_code ec;
  fs::create_directories(templates, ec);
  if (!c.template_source.empty()) {
    for (const char* name : {"PageADT.oel", "PageADT.blt", "PageADT.hlp"}) {
      fs::copy_file(fs::path(c.template_source) / name, templates / name, fs::copy_options::overwrite_existing, ec);
    }
  }
  return templates.string();
}

bool AddressTemplateInstalled(const InstallChoices& c) {
  std::string root;
  std::unique_ptr<qvnx::directory::DirectoryObject> object;
  return SUCCEEDED(GetConfigurationNamingContext(root)) &&
         SUCCEEDED(qvnx::directory::OpenObject(AddressTemplatePath(root, c.organization, "409", c.address_type), object));
}

}  // namespace

std::vector<std::string> ListOrganizations() {
  return Collect(EnumerateFirstOrganization, EnumerateNextOrganization, EnumerateDoneOrganization);
}

std::vector<std::string> ListAdminGroups(const std::string& organization) {
  return Collect([&](char* n) { return EnumerateFirstAdminGroup(organization.c_str(), n); }, EnumerateNextAdminGroup,
                 EnumerateDoneAdminGroup);
}

std::vector<std::string> ListRoutingGroups(const std::string& organization, const std::string& admin_group) {
  return Collect([&](char* n) { return EnumerateFirstRoutingGroup(organization.c_str(), admin_group.c_str(), n); },
                 EnumerateNextRoutingGroup, EnumerateDoneRoutingGroup);
}

bool ResolveNames(InstallChoices& c, std::string& error) {
  const std::pair<std::string*, const char*> levels[] = {
      {&c.organization, "organisation"}, {&c.admin_group, "administrative group"}, {&c.routing_group, "routing group"}};
  for (const auto& [chosen, what] : levels) {
    std::vector<std::string> names = chosen == &c.organization  ? ListOrganizations()
                                     : chosen == &c.admin_group ? ListAdminGroups(c.organization)
                                                                : ListRoutingGroups(c.organization, c.admin_group);
    if (chosen->empty() && names.size() == 1) *chosen = names.front();
    if (chosen->empty()) {
      error = std::string("choose the ") + what + " (" + std::to_string(names.size()) + " in the directory)";
      return false;
    }
    if (!Contains(names, *chosen)) {
      error = std::string("the ") + what + " \"" + *chosen + "\" is not in the directory";
      return false;
    }
  }
  return true;
}

void CompleteChoices(InstallChoices& c) {
  if (c.server.empty()) c.server = qvnx::share::LocalServerName();
  if (c.program_directory.empty()) c.program_directory = qvnx::base::ProgramDirectory().string();
  if (c.gateway_program.empty()) {
    fs::path here = fs::path(qvnx::service::ProgramFilePath()).parent_path();
    std::error_code ec;
    c.gateway_program = (here / "qvnxgateway").string();
    if (!fs::exists(c.gateway_program, ec)) c.gateway_program = (here / ".." / "QVNXGateway" / "qvnxgateway").string();
  }
}

namespace {

// The values the installer writes into the service's Parameters key: what the connector reads there.
std::vector<std::pair<const char*, std::string>> InstallerParameters(const InstallChoices& c) {
  ExchangeNames names{"", c.organization, c.admin_group, c.routing_group, c.server};
  return {
      {"HomeDSA", c.server},
      {"SiteDN", "/o=" + c.organization + "/ou=" + c.admin_group},
      {"ObjectGUID", kGatewayObjectGuid},
      {"CommonName", ConnectorObjectName(c.server)},
      {"ExchangeOrganization", c.organization},
      {"ExchangeAdminGroup", c.admin_group},
      {"ExchangeRoutingGroup", c.routing_group},
      {"ADPath", GatewayObjectRdns(names, ConnectorObjectName(c.server))},
  };
}

}  // namespace

uint32_t WriteServiceParameters(const InstallChoices& c, const std::vector<SettingsKey>& kept) {
  RegKey key;
  if (uint32_t rc = key.Create(Hive::kLocalMachine, kParameters); rc != ERROR_SUCCESS) return rc;
  const auto values = InstallerParameters(c);
  for (const auto& [name, value] : values) {
    if (uint32_t rc = key.SetString(name, value); rc != ERROR_SUCCESS) return rc;
  }
  // Everything else under the service's key is the administrator's or the connector's: it stays.
  return WriteServiceSettings(kept, [&](const std::string& path, const std::string& name) {
    if (!qvnx::base::EqualsNoCase(path, "Parameters")) return false;
    for (const auto& own : values) {
      if (qvnx::base::EqualsNoCase(name, own.first)) return true;
    }
    return false;
  });
}

namespace {

// The steps after the service and the connector object; false with `error` at the first that fails.
bool FinishInstall(const InstallChoices& c, InstallOutcome& out) {
  const std::string program = (fs::path(c.program_directory) / "qvnxgateway").string();
  // Events are written without the source key (it only names the message file for readers of the log).
  (void)qvnx::eventlog::RegisterEventSource(kService, program);
  if (!CreateGatewayStore(out.error)) return false;
  std::string group_error;
  if (!CreateAccessGroup(group_error)) out.warnings.push_back(group_error);
  const std::string templates = PlaceTemplates(c);
  // The template is shared by every connector of the type: one that exists already stays.
  if (!AddressTemplateInstalled(c) &&
      !InstallAddressType(nullptr, c.organization.c_str(), c.address_type.c_str(), templates.c_str())) {
    out.error = "the address template was not installed";
    return false;
  }
  if (!SetShare(c.program_directory.c_str(), "1")) {
    out.error = "the share was not created";
    return false;
  }
  if (uint32_t rc = SetFileAccess(c.program_directory.c_str()); rc != ERROR_SUCCESS) {
    out.error = "the access list of the program directory was not set (error " + std::to_string(rc) + ")";
    return false;
  }
  // The library's start is a no-op that reports 1: the administrator starts the service.
  (void)StartGatewayService(nullptr);
  return true;
}

}  // namespace

bool RunInstall(const InstallChoices& chosen, InstallOutcome& out) {
  out.choices = chosen;
  InstallChoices& c = out.choices;
  // Everything that can be known to fail is checked before the installed connector is touched.
  if (!CheckNoSavedConnector(out.error) || (!c.address_type.empty() && !CheckAddressType(c.address_type, out.error)) ||
      !ResolveNames(c, out.error) || !CheckServerName(c.server, out.error) ||
      !CheckProgramDirectory(c.program_directory, out.error) || !CheckInstallable(c, out.error)) {
    return false;
  }
  const Previous previous = ReadPrevious(c);
  // What the install replaces is saved to a file before anything of it is removed.
  SavedConnector saved;
  if (!CaptureConnector(ReplacedObjects(previous, c), saved, out.error)) return false;
  // A reinstall keeps the installed address type unless another one was chosen.
  if (c.address_type.empty()) c.address_type = CarriedAddressType(saved);
  if (!CheckAddressType(c.address_type, out.error) || !WriteSavedConnector(SavedConnectorPath(), saved, out.error)) {
    return false;
  }
  if (!RemoveForInstall(previous, c)) {
    out.error = "the installed connector was not removed";
    RestorePrevious(saved, out);
    return false;
  }
  bool installed = PlaceProgram(c, out.error);
  if (installed && !InstallService(c.server.c_str(), c.organization.c_str(), c.admin_group.c_str(),
                                   c.routing_group.c_str(), c.program_directory.c_str(), c.account.c_str(),
                                   c.password.c_str(), c.address_type.c_str())) {
    out.error = "the service or the connector object was not installed";
    installed = false;
  }
  if (installed && !ConnectorObjectInstalled(c)) {
    out.error = "the connector object was not installed";
    installed = false;
  }
  if (installed) {
    if (uint32_t rc = WriteServiceParameters(c, saved.settings); rc != ERROR_SUCCESS) {
      out.error = "the settings under the service's registry key were not written (error " + std::to_string(rc) + ")";
      installed = false;
    }
  }
  if (!installed) {
    RestorePrevious(saved, out);
    return false;
  }
  // The new connector object and the service's key carry the saved settings: the copy is no longer
  // needed.
  std::error_code ec;
  fs::remove(SavedConnectorPath(), ec);
  if (!FinishInstall(c, out)) return false;
  // A connector that ran before the reinstall runs again.
  if (saved.running) {
    if (uint32_t rc = qvnx::service::StartService(kService); rc != ERROR_SUCCESS) {
      out.warnings.push_back("the service " + std::string(kService) + " did not start again (error " +
                             std::to_string(rc) + ")");
    }
  }
  return true;
}

bool RunRestore(const std::string& file, std::string& error) {
  SavedConnector saved;
  if (!ReadSavedConnector(file, saved, error) || !RestoreConnector(saved, error)) return false;
  std::error_code ec;
  fs::remove(file, ec);
  return true;
}

}  // namespace gwinstall
