#pragma once
// The installer's work without windows: the lists of the enumeration exports, and the install and
// uninstall in the order the setup library expects, with what the library leaves to the installer
// (the program file, the service's Parameters values, the event source, the template files, the share
// on uninstall).

#include <string>
#include <vector>

#include "GwInstall/installer/service_settings.h"

namespace gwinstall {

struct InstallChoices {
  std::string organization;
  std::string admin_group;
  std::string routing_group;
  std::string address_type;       // default: the installed connector's, "PAGE" for a first install
  std::string server;             // default: this machine's server name
  std::string program_directory;  // default: $QVNX_ROOT/program
  std::string account = "LocalSystem";
  std::string password;
  std::string gateway_program;    // the connector program placed into the program directory
  std::string template_source;    // a directory holding PageADT.oel, .blt, .hlp (optional)
};

// The names of one enumeration export, in its order (empty on failure; the library showed its box).
std::vector<std::string> ListOrganizations();
std::vector<std::string> ListAdminGroups(const std::string& organization);
std::vector<std::string> ListRoutingGroups(const std::string& organization, const std::string& admin_group);

// Checks the organisation, administrative group and routing group against the enumerations; one not
// chosen is the directory's only one. False with `error` for a name not listed or nothing to choose.
bool ResolveNames(InstallChoices& choices, std::string& error);

// Fills the defaults of the empty members (server, program directory, gateway program); the address
// type stays empty until the install knows the installed connector.
void CompleteChoices(InstallChoices& choices);

// What an install did: why it stopped (empty when it ran through) and what it could not do but went
// on without.
struct InstallOutcome {
  InstallChoices choices;  // as installed: the names resolved, the defaults filled
  std::string error;
  std::vector<std::string> warnings;
  std::string restore;  // after a failure: what became of the connector installed before
};

// Installs (over an installed connector or connector object: their configuration, address space and
// address type carry over, the type unless `choices` names one, and so do the settings under the
// service's registry key that the installer does not write itself). Nothing is touched when a check
// fails. Before anything is removed, the installed connector (service entry, the settings under its
// key, connector objects) is saved to SavedConnectorPath(); when the service, the connector object or
// the settings cannot be installed, that connector is put back from the copy, and when it cannot be
// put back whole (the directory went away) the copy stays and `out.restore` names the command that puts
// it back. A connector that ran before runs again afterwards; when the install gave up before that
// (its stop was not waited out), `out.restore` says it is stopped and how to start it. True when done;
// `out.error` says why not.
bool RunInstall(const InstallChoices& choices, InstallOutcome& out);

// Puts back the connector saved in `file` (gwinstall --restore) and deletes the file. False with
// `error` when the file cannot be read or a piece cannot be put back (the file then stays).
bool RunRestore(const std::string& file, std::string& error);

// What the connector reads from the service's Parameters key, then every other value and key of `kept`
// (the settings saved before the install: an administrator's Parameters values, the Preferences, ...).
// ERROR_SUCCESS, or the registry's code of the first value (or key) that could not be written.
[[nodiscard]] uint32_t WriteServiceParameters(const InstallChoices& choices, const std::vector<SettingsKey>& kept);

}  // namespace gwinstall
