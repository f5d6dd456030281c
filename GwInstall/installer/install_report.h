#pragma once
// What the installer tells the administrator at the end: the pieces of the connector that are
// installed now (after an install, a failed or refused one included) and what an uninstall removed
// and left. The pieces are read from the machine and the directory, never taken from the choices of
// the run: a refused choice is not what is installed.

#include <string>
#include <vector>

#include "GwInstall/directory_names.h"
#include "GwInstall/installer/install_flow.h"

namespace gwinstall {

enum class Presence { kAbsent, kPresent, kUnknown };  // unknown: the directory could not be read

struct InstalledState {
  bool directory = false;  // the directory answered
  bool service = false;
  std::string program;       // the service's program ("" without a service)
  ExchangeNames names;       // of the connector: the Parameters values, else the choices
  Presence object = Presence::kAbsent;
  std::string address_type;  // the last type of the object's address space, else the chosen one
  Presence address_template = Presence::kAbsent;
  int device_contacts = -1;  // of the address type (CountDeviceContacts); -1: not counted
  bool share = false;
  std::string share_directory;
  bool program_files = false;  // the connector's program or its message numbers in the program directory
};

// The connector as installed now. `known` gives its names, address type and program where the
// machine no longer records them (no Parameters values, no service entry).
InstalledState ReadInstalledState(const InstalledState& known);

// The device contacts of the connector's address type, as the uninstall finds them: contacts with
// extensionName "QVNX" whose targetAddress begins with the type and ":" (exact case). -1 when the
// directory cannot be searched or no type is known.
int CountDeviceContacts(const InstalledState& s);

// One line per piece, each "installed" or "NOT installed".
std::vector<std::string> DescribeInstallation(const InstalledState& now);
// The same for the connector installed now, named by `c` where the machine does not name it.
std::vector<std::string> DescribeInstallation(const InstallChoices& c);
// One line per piece that was there before the uninstall: "removed", "NOT removed" or, for the
// address template and the device contacts (removed only on request), "kept". `complete` turns false
// when the service, the connector object, the program files or the share are still there (or the
// connector object could not be checked).
std::vector<std::string> DescribeUninstall(const InstalledState& before, const InstalledState& after, bool& complete);

}  // namespace gwinstall
