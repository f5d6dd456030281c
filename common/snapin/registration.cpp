#include "common/snapin/registration.h"

#include "common/registration/registry_keys.h"
#include "platform/base/win32_error.h"

namespace snapin {

std::string ExtensionRowKey(const ExtensionRow& row) {
  static const char* const kSubkeys[] = {"\\Extensions\\NameSpace",     "\\Extensions\\ContextMenu",
                                         "\\Extensions\\ToolBar",       "\\Extensions\\PropertySheet",
                                         "\\Extensions\\Task",          "\\Dynamic Extensions"};
  std::string key = CLSIDToString(row.extended_node_type);
  if (row.kind >= 0 && row.kind < static_cast<int>(std::size(kSubkeys))) key += kSubkeys[row.kind];
  return key;
}

void RegisterComClass(const CLSID& clsid, const char* name, const std::string& library_path) {
  const std::string key = "CLSID\\" + CLSIDToString(clsid);
  SetClassesRootKey(key, nullptr, name);
  SetClassesRootKey(key, "InprocServer32", library_path.c_str());
  SetClassesRootNamedValue(key + "\\InprocServer32", "ThreadingModel", "Apartment");
}

bool RegisterExtensionRows(std::span<const ExtensionRow> rows) {
  for (const ExtensionRow& row : rows) {
    if (!SetNodeTypesValue(ExtensionRowKey(row), nullptr, CLSIDToString(row.extending_snapin).c_str(), row.name)) {
      return false;
    }
  }
  return true;
}

void UnregisterExtensionRows(std::span<const ExtensionRow> rows) {
  for (const ExtensionRow& row : rows) {
    qvnx::registry::RegKey key;
    if (key.Open(qvnx::registry::Hive::kLocalMachine, std::string(kNodeTypesKey) + "\\" + ExtensionRowKey(row)) !=
        ERROR_SUCCESS) {
      continue;
    }
    // Best effort, as every step of the unregistration: a value already gone is what is wanted.
    (void)key.DeleteValue(CLSIDToString(row.extending_snapin));
  }
}

}  // namespace snapin
