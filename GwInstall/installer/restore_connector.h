#pragma once
// Reading the installed connector into a SavedConnector before an install removes it, and putting a
// saved one back after an install failed (or later, from its file).

#include <string>
#include <vector>

#include "GwInstall/directory_names.h"
#include "GwInstall/installer/saved_connector.h"

namespace gwinstall {

// The service entry, whether it runs and the settings under its registry key, and the connector
// object of each of `names` (without the root) that exists, with the attributes this system writes and
// reads. False with `error` when the registry or the directory cannot be read or an existing object
// cannot be.
bool CaptureConnector(const std::vector<ExchangeNames>& names, SavedConnector& out, std::string& error);

// Puts `saved` back: the service entry as it was (one that differs is replaced, one that was not
// there is deleted) with the settings under its key, then every saved connector object that is
// missing, then starts the service when it ran. Objects that exist are left as they are. False with `error`
// at the first piece that could not be put back (the service is then not started).
bool RestoreConnector(const SavedConnector& saved, std::string& error);

}  // namespace gwinstall
