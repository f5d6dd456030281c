/*
 * Copies the registry tree under the connector service's key into a flat list and writes such a
 * list back. ReadKey walks the tree depth first and adds a key before its subkeys; writing follows
 * the list's order. Both directions stop at the first registry error and return its code.
 */
#include "GwInstall/installer/service_settings.h"

#include "GwInstall/installer/installer_names.h"
#include "platform/base/strings.h"
#include "platform/base/win32_error.h"

namespace gwinstall {

namespace {

using qvnx::registry::Hive;
using qvnx::registry::RegKey;

// The values of the service entry itself, as the service database writes them.
constexpr const char* kServiceEntryValues[] = {"Type",       "Start",      "ErrorControl", "ImagePath",
                                               "DisplayName", "ObjectName", "Description",  "DependOnService"};

bool IsServiceEntryValue(const std::string& name) {
  for (const char* own : kServiceEntryValues) {
    if (qvnx::base::EqualsNoCase(name, own)) return true;
  }
  return false;
}

// An empty path adds no separator: "" and "Preferences" give "Preferences", while "Configuration"
// and "Modems" give "Configuration\Modems".
std::string Below(const std::string& path, const std::string& name) { return path.empty() ? name : path + "\\" + name; }

uint32_t ReadKey(const RegKey& key, const std::string& path, std::vector<SettingsKey>& out) {
  SettingsKey read{path, {}};
  if (uint32_t rc = key.EnumValues(read.values); rc != ERROR_SUCCESS) return rc;
  // Filters the service's own key alone; a value named "Start" in a subkey is kept.
  if (path.empty()) std::erase_if(read.values, [](const auto& v) { return IsServiceEntryValue(v.first); });
  // An error after this point leaves the keys read so far in `out`, so a caller must go by the
  // return code.
  out.push_back(std::move(read));
  std::vector<std::string> subkeys;
  if (uint32_t rc = key.EnumSubKeys(subkeys); rc != ERROR_SUCCESS) return rc;
  for (const std::string& name : subkeys) {
    RegKey sub;
    if (uint32_t rc = key.OpenSubKey(name, sub); rc != ERROR_SUCCESS) return rc;
    if (uint32_t rc = ReadKey(sub, Below(path, name), out); rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

}  // namespace

uint32_t ReadServiceSettings(std::vector<SettingsKey>& out) {
  out.clear();
  RegKey key;
  const uint32_t rc = key.Open(Hive::kLocalMachine, qvnx::service::ServiceKeyPath(kService));
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  return rc == ERROR_SUCCESS ? ReadKey(key, "", out) : rc;
}

uint32_t WriteServiceSettings(const std::vector<SettingsKey>& keys,
                              const std::function<bool(const std::string&, const std::string&)>& skip) {
  for (const SettingsKey& k : keys) {
    RegKey key;
    uint32_t rc = key.Create(Hive::kLocalMachine, qvnx::service::ServiceKeyPath(kService, k.path));
    // Testing rc in the condition means a failed Create writes no values and a failed SetValue
    // ends the loop.
    for (size_t i = 0; rc == ERROR_SUCCESS && i < k.values.size(); ++i) {
      const auto& [name, value] = k.values[i];
      // Skipping concerns values alone: a key whose values are all skipped is still created.
      // `skip` must hold a callable, as calling an empty std::function throws.
      if (!skip(k.path, name)) rc = key.SetValue(name, value);
    }
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

}  // namespace gwinstall
