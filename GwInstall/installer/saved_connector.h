#pragma once
// The connector installed before an install, as the install saves it before it removes anything:
// the service entry, every key and value below its registry key (Parameters, Preferences, ...), whether
// it ran, and the connector objects the install replaces. Kept in a file under the root until the
// install has put its own connector in place, so that a failed install can put the earlier one back even when the directory could not be
// reached at the time (gwinstall --restore FILE).
//
// File: one line per item, a keyword and its fields separated by single spaces; texts as hexadecimal
// bytes, numbers in decimal:
//   saved-connector 2
//   service <type> <start> <error control> <image path> <display name> <account> <description>
//   dependency <name>                    (one line each, in order)
//   running <0|1>
//   key <path below the service's key>   ("" for the key itself; parents before their subkeys)
//   setting <name> <registry type> <data>            (belongs to the key above it)
//   object <container path> <relative name>
//   value <attribute> <value type> <text> <number>   (belongs to the object above it)
//   end <number of lines before this one>
// A file whose last line is not that end line (one cut short, even at a line end) is no saved connector.
// The configuration text (delivEITs) may hold the reminder account's protected password: the file is
// mode 0600 in a directory only its owner may enter, and its content is never printed.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "GwInstall/installer/service_settings.h"
#include "platform/directory/directory.h"
#include "platform/service/service_control.h"

namespace gwinstall {

struct SavedObject {
  std::string container;  // "LDAP://CN=Connections,..."
  std::string rdn;        // "CN=QuorvaneEXSRV1"
  std::vector<qvnx::directory::Attribute> attributes;
};

struct SavedConnector {
  bool service = false;  // a service entry existed
  qvnx::service::ServiceConfig config;
  bool running = false;
  std::vector<SettingsKey> settings;  // the keys below the service's key with their values
  std::vector<SavedObject> objects;
};

std::string FormatSavedConnector(const SavedConnector& saved);
// False for a text that is not a whole saved connector (nothing of it is used then).
bool ParseSavedConnector(std::string_view text, SavedConnector& out);

// Where an install keeps the connector it replaces: $QVNX_ROOT/setup/QuorvaneEX.saved.
std::filesystem::path SavedConnectorPath();
// Written atomically, mode 0600, its directory 0700. False with `error` when it cannot be written.
bool WriteSavedConnector(const std::filesystem::path& path, const SavedConnector& saved, std::string& error);
// A file of another user, or one that others may write, is refused (it names the program the service
// would run).
bool ReadSavedConnector(const std::filesystem::path& path, SavedConnector& out, std::string& error);

}  // namespace gwinstall
