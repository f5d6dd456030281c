#pragma once
// What the installer checks before it touches anything, so that an install that cannot succeed leaves
// the installed connector (its service, configuration and address space) as it was.

#include <string>

#include "GwInstall/installer/install_flow.h"

namespace gwinstall {

// The server name must be the one this machine offers its shares under (the share layer's
// LocalServerName), so that the share, HomeDSA, the address templates and the configuration's
// ServerName all say the same name. False with `error` saying how to set LocalServerName.
bool CheckServerName(const std::string& server, std::string& error);

// The program directory lies below the state root (the uninstall deletes files only there).
bool CheckProgramDirectory(const std::string& program_directory, std::string& error);

// The address type holds only characters an address type can hold (IsValidAddressType).
bool CheckAddressType(const std::string& address_type, std::string& error);

// No connector saved by an earlier install that failed is waiting to be put back: an install would
// replace its only copy.
bool CheckNoSavedConnector(std::string& error);

// The directory holds the server's information store and the routing group's connections container,
// the account names a user of this machine and the connector program exists.
bool CheckInstallable(const InstallChoices& choices, std::string& error);

}  // namespace gwinstall
