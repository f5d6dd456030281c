/*
 * Writes and removes the registry entries through which COM and the management console find the
 * snap-in. RegisterServer enters both COM classes first and then the console's keys;
 * UnregisterServer takes entries out again and goes on past a step that fails. Both directions
 * build an extension row's path with RowKey, so a value is looked for where it was written.
 */
#include "QVNXAdmin/registration.h"

#include "QVNXAdmin/snapin_ids.h"
#include "common/registration/registry_keys.h"
#include "common/registration/type_library.h"
#include "platform/base/win32_error.h"

namespace qvnxadmin {

namespace {

using qvnx::registry::Hive;
using qvnx::registry::RegKey;

struct ExtensionRow {
  int kind;  // 0: name space extension
  GUID extended_node_type;
  CLSID extending_snapin;
  const char* name;
};

// The order counts: RegisterSnapinKeys writes row 0 on every machine and the rows after it only
// where the queue viewer is registered. A further row that does not depend on the viewer has to
// come before the viewer's row, with the fallback count of 1 raised to match.
constexpr ExtensionRow kExtensionTable[] = {
    {0, NODETYPE_ConnectorsContainer, CLSID_Snapin, "Exchange Quorvane/ex Text Messaging Connector"},
    {0, NODETYPE_GatewayNode, CLSID_QueueViewer, "Exchange Queue Viewer"},
};

// The path is relative to the NodeTypes key: a row of kind 0 gives "{node
// type}\Extensions\NameSpace", any other kind the bare node type.
std::string RowKey(const ExtensionRow& row) {
  std::string key = CLSIDToString(row.extended_node_type);
  if (row.kind == 0) key += "\\Extensions\\NameSpace";
  return key;
}

// RegisterServer calls this once per class with the same path, so the type library is registered
// twice and the second time repeats the first.
void RegisterComClass(const CLSID& clsid, const char* name, const std::string& library_path) {
  const std::string key = "CLSID\\" + CLSIDToString(clsid);
  SetClassesRootKey(key, nullptr, name);
  SetClassesRootKey(key, "InprocServer32", library_path.c_str());
  SetClassesRootNamedValue(key + "\\InprocServer32", "ThreadingModel", "Apartment");
  RegisterTypeLibrary(library_path);  // a failure is ignored
}

void RegisterSnapinKeys() {
  const std::string snapin = CLSIDToString(CLSID_Snapin);
  const std::string node = CLSIDToString(NODETYPE_GatewayNode);
  const std::string about = CLSIDToString(CLSID_SnapinAbout);
  SetSnapInsValue(snapin, nullptr, "NameString", IDS_EXTENSION_NAME);
  SetSnapInsValue(snapin, nullptr, "About", about.c_str());
  SetSnapInsValue(snapin, ("NodeTypes\\" + node).c_str(), nullptr, nullptr);
  SetNodeTypesValue(node, nullptr, "", "QuorvaneEX Connector");
  RegKey viewer;
  const bool has_viewer =
      viewer.Open(Hive::kLocalMachine, std::string(kSnapInsKey) + "\\" + CLSIDToString(CLSID_QueueViewer)) ==
      ERROR_SUCCESS;
  const size_t rows = has_viewer ? std::size(kExtensionTable) : 1;
  for (size_t i = 0; i < rows; ++i) {
    const ExtensionRow& row = kExtensionTable[i];
    // A row that cannot be written ends the loop, so the rows after it are left out too.
    if (!SetNodeTypesValue(RowKey(row), nullptr, CLSIDToString(row.extending_snapin).c_str(), row.name)) break;
  }
}

}  // namespace

HRESULT RegisterServer(const std::string& library_path) {
  RegisterComClass(CLSID_Snapin, IDS_SNAPIN_NAME, library_path);
  RegisterComClass(CLSID_SnapinAbout, IDS_ABOUT_NAME, library_path);
  RegisterSnapinKeys();
  return S_OK;
}

HRESULT UnregisterServer() {
  DeleteKeyTree(Hive::kClassesRoot, "CLSID\\" + CLSIDToString(CLSID_Snapin));
  UnregisterTypeLibrary();
  DeleteKeyTree(Hive::kLocalMachine, std::string(kNodeTypesKey) + "\\" + CLSIDToString(NODETYPE_GatewayNode));
  DeleteKeyTree(Hive::kLocalMachine, std::string(kSnapInsKey) + "\\" + CLSIDToString(CLSID_Snapin));
  // Goes through the whole table without asking for the viewer, which may have been removed since
  // registration. Just the value is deleted, because the same NameSpace key can list the
  // extensions of other snap-ins.
  for (const ExtensionRow& row : kExtensionTable) {
    RegKey key;
    if (key.Open(Hive::kLocalMachine, std::string(kNodeTypesKey) + "\\" + RowKey(row)) != ERROR_SUCCESS) continue;
    // Best effort, as every step of the unregistration: a value already gone is what is wanted.
    (void)key.DeleteValue(CLSIDToString(row.extending_snapin));
  }
  return S_OK;
}

}  // namespace qvnxadmin
