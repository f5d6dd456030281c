/*
 * Writes and removes the registry entries of an extension library. RegisterExtensionLibrary writes
 * the COM classes first, then the SnapIns entries, the extension rows and last the directory node.
 * Both row functions build their key with ExtensionRowKey, so removal looks where registration
 * wrote.
 */
#include "common/snapin/registration.h"

#include "common/registration/registry_keys.h"
#include "platform/base/win32_error.h"

namespace snapin {

std::string ExtensionRowKey(const ExtensionRow& row) {
  // Indexed by the row's kind, so the order is fixed: kind 3 gives "{node
  // type}\Extensions\PropertySheet", kind 5 "{node type}\Dynamic Extensions".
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
    // The value is named by the extending class, so several snap-ins can extend one node type
    // under the same key without overwriting each other.
    if (!SetNodeTypesValue(ExtensionRowKey(row), nullptr, CLSIDToString(row.extending_snapin).c_str(), row.name)) {
      return false;
    }
  }
  return true;
}

// Only the values go, since other snap-ins may keep theirs under the same keys.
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

namespace snapin {

HRESULT RegisterExtensionLibrary(const ExtensionLibrary& library, const std::string& library_path) {
  // Both classes get the same library path; GetClassObject tells them apart by class id when COM
  // asks for a factory.
  RegisterComClass(library.snapin, library.snapin_name, library_path);
  RegisterComClass(library.about, library.about_name, library_path);
  const std::string snapin_key = CLSIDToString(library.snapin);
  SetSnapInsValue(snapin_key, nullptr, "NameString", library.name_string);
  SetSnapInsValue(snapin_key, nullptr, "About", CLSIDToString(library.about).c_str());
  if (!RegisterExtensionRows(library.rows)) return S_OK;
  SetSnapInsValue(CLSIDToString(library.directory_snapin),
                  ("NodeTypes\\" + CLSIDToString(library.directory_node)).c_str(), nullptr, nullptr);
  return S_OK;
}

HRESULT UnregisterExtensionLibrary(const ExtensionLibrary& library) {
  const std::string snapin_key = CLSIDToString(library.snapin);
  // Each step runs whatever became of the one before, so a partly registered library can be
  // unregistered too.
  DeleteKeyTree(qvnx::registry::Hive::kClassesRoot, "CLSID\\" + snapin_key);
  DeleteKeyTree(qvnx::registry::Hive::kLocalMachine, std::string(kSnapInsKey) + "\\" + snapin_key);
  UnregisterExtensionRows(library.rows);
  return S_OK;
}

}  // namespace snapin
