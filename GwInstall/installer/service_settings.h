#pragma once
// The settings kept under the connector service's registry key: the Parameters values, the
// Preferences and any other subkey and value an administrator or the connector put there. Deleting the
// service deletes the whole key, so an install reads them before and writes them back afterwards.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry/registry.h"

namespace gwinstall {

// One key at or below the service's key: its path relative to that key ("" for the key itself,
// "Preferences", "Configuration\Modems") and its values in their order.
struct SettingsKey {
  std::string path;
  std::vector<std::pair<std::string, qvnx::registry::RegValue>> values;
};

// Every key below the service's key, parents before their subkeys, with its values, and the values of
// the key itself except those of the service entry (Type, Start, ImagePath, ...: the service entry is
// saved on its own). Nothing when the key is missing. ERROR_SUCCESS, or the registry's code.
[[nodiscard]] uint32_t ReadServiceSettings(std::vector<SettingsKey>& out);

// Makes each key and writes each value of `keys`, except the values `skip(path, name)` is true for.
// ERROR_SUCCESS, or the registry's code of the first key or value that could not be written.
[[nodiscard]] uint32_t WriteServiceSettings(const std::vector<SettingsKey>& keys,
                                            const std::function<bool(const std::string&, const std::string&)>& skip);

}  // namespace gwinstall
