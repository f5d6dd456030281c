#include "QVNXAdmin/registration.h"

#include "QVNXAdmin/snapin_ids.h"
#include "common/registration/registry_keys.h"
#include "common/registration/type_library.h"
#include "common/snapin/registration.h"
#include "platform/base/win32_error.h"

namespace qvnxadmin {

namespace {

using qvnx::registry::Hive;
using qvnx::registry::RegKey;

using snapin::ExtensionRow;

constexpr ExtensionRow kExtensionTable[] = {
    {0, NODETYPE_ConnectorsContainer, CLSID_Snapin, "Exchange Quorvane/ex Text Messaging Connector"},
    {0, NODETYPE_GatewayNode, CLSID_QueueViewer, "Exchange Queue Viewer"},
};

void RegisterComClass(const CLSID& clsid, const char* name, const std::string& library_path) {
  snapin::RegisterComClass(clsid, name, library_path);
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
  snapin::RegisterExtensionRows(std::span(kExtensionTable, rows));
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
  snapin::UnregisterExtensionRows(kExtensionTable);
  return S_OK;
}

}  // namespace qvnxadmin
