#include "GwInstall/installer/install_flow.h"

#include <filesystem>
#include <memory>

#include "GwInstall/directory_names.h"
#include "GwInstall/gwinstall.h"
#include "common/directory/naming_context.h"
#include "platform/directory/directory.h"
#include "platform/base/root.h"
#include "platform/base/win32_error.h"
#include "platform/eventlog/eventlog.h"
#include "platform/registry/registry.h"
#include "platform/service/service_control.h"
#include "platform/service/service_host.h"
#include "platform/share/shares.h"
#include "platform/share/usershare.h"

namespace gwinstall {

namespace fs = std::filesystem;
using qvnx::registry::Hive;
using qvnx::registry::RegKey;

namespace {

constexpr const char* kService = "QuorvaneEX";
constexpr const char* kParameters = "SYSTEM\\CurrentControlSet\\Services\\QuorvaneEX\\Parameters";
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

// Over an installed connector: remove it where the installation recorded it, keeping its settings.
bool RemoveInstalled() {
  qvnx::service::ServiceConfig config;
  if (qvnx::service::QueryServiceConfig(kService, config) != ERROR_SUCCESS) return true;
  return RemoveService(ReadParameter("HomeDSA").c_str(), kService, ReadParameter("ExchangeOrganization").c_str(),
                       ReadParameter("ExchangeAdminGroup").c_str(), ReadParameter("ExchangeRoutingGroup").c_str()) != 0;
}

// The connector program in the program directory, as a link to the shipped program.
bool PlaceProgram(const InstallChoices& c, std::string& error) {
  std::error_code ec;
  fs::create_directories(c.program_directory, ec);
  fs::path placed = fs::path(c.program_directory) / "qvnxgateway";
  if (!fs::exists(c.gateway_program, ec)) {
    error = "the connector program " + c.gateway_program + " does not exist";
    return false;
  }
  fs::path temp = placed.string() + ".new";
  fs::remove(temp, ec);
  fs::create_symlink(fs::absolute(c.gateway_program), temp, ec);
  if (!ec) fs::rename(temp, placed, ec);
  if (ec) error = "the connector program cannot be placed in " + c.program_directory + ": " + ec.message();
  return !ec;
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
  if (c.address_type.empty()) c.address_type = "PAGE";
  if (c.gateway_program.empty()) {
    fs::path here = fs::path(qvnx::service::ProgramFilePath()).parent_path();
    std::error_code ec;
    c.gateway_program = (here / "qvnxgateway").string();
    if (!fs::exists(c.gateway_program, ec)) c.gateway_program = (here / ".." / "QVNXGateway" / "qvnxgateway").string();
  }
}

uint32_t WriteServiceParameters(const InstallChoices& c) {
  RegKey key;
  if (uint32_t rc = key.Create(Hive::kLocalMachine, kParameters); rc != ERROR_SUCCESS) return rc;
  ExchangeNames names{"", c.organization, c.admin_group, c.routing_group, c.server};
  const std::pair<const char*, std::string> values[] = {
      {"HomeDSA", c.server},
      {"SiteDN", "/o=" + c.organization + "/ou=" + c.admin_group},
      {"ObjectGUID", kGatewayObjectGuid},
      {"CommonName", ConnectorObjectName(c.server)},
      {"ExchangeOrganization", c.organization},
      {"ExchangeAdminGroup", c.admin_group},
      {"ExchangeRoutingGroup", c.routing_group},
      {"ADPath", GatewayObjectRdns(names, ConnectorObjectName(c.server))},
  };
  for (const auto& [name, value] : values) {
    if (uint32_t rc = key.SetString(name, value); rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

bool RunInstall(const InstallChoices& chosen, std::string& error) {
  InstallChoices c = chosen;
  if (!ResolveNames(c, error)) return false;
  if (!RemoveInstalled()) {
    error = "the installed connector was not removed";
    return false;
  }
  if (!PlaceProgram(c, error)) return false;
  if (!InstallService(c.server.c_str(), c.organization.c_str(), c.admin_group.c_str(), c.routing_group.c_str(),
                      c.program_directory.c_str(), c.account.c_str(), c.password.c_str(), c.address_type.c_str())) {
    error = "the service or the connector object was not installed";
    return false;
  }
  if (uint32_t rc = WriteServiceParameters(c); rc != ERROR_SUCCESS) {
    error = "the service's Parameters values were not written (error " + std::to_string(rc) + ")";
    return false;
  }
  const std::string program = (fs::path(c.program_directory) / "qvnxgateway").string();
  qvnx::eventlog::RegisterEventSource(kService, program);
  const std::string templates = PlaceTemplates(c);
  // The template is shared by every connector of the type: one that exists already stays.
  if (!AddressTemplateInstalled(c) && !InstallAddressType(nullptr, c.organization.c_str(), c.address_type.c_str(), templates.c_str())) {
    error = "the address template was not installed";
    return false;
  }
  if (!SetShare(c.program_directory.c_str(), "1")) {
    error = "the share was not created";
    return false;
  }
  if (uint32_t rc = SetFileAccess(c.program_directory.c_str()); rc != ERROR_SUCCESS) {
    error = "the access list of the program directory was not set (error " + std::to_string(rc) + ")";
    return false;
  }
  StartGatewayService(nullptr);
  return true;
}

bool RunUninstall() {
  if (UninstInitialize(nullptr) != 0) return false;
  // The share may never have been made (or was removed by hand): a missing share is what is wanted.
  (void)qvnx::share::RemoveShare(kService);
  qvnx::share::RemoveUsershare(kService);
  qvnx::eventlog::RemoveEventSource(kService);
  return true;
}

}  // namespace gwinstall
