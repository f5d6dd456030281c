#include "QVNXRecipMgmt/registration.h"

#include "QVNXRecipMgmt/recipmgmt_ids.h"
#include "common/registration/registry_keys.h"
#include "common/snapin/registration.h"

namespace qvnxrecipmgmt {

namespace {

constexpr snapin::ExtensionRow kExtensionTable[] = {
    {0, NODETYPE_OrganizationalUnit, CLSID_Snapin, kExtensionName},
    {3, NODETYPE_OrganizationalUnit, CLSID_Snapin, kExtensionName},
    {1, NODETYPE_OrganizationalUnit, CLSID_Snapin, kExtensionName},
    {0, NODETYPE_Container, CLSID_Snapin, kExtensionName},
    {3, NODETYPE_Container, CLSID_Snapin, kExtensionName},
    {1, NODETYPE_Container, CLSID_Snapin, kExtensionName},
};

}  // namespace

HRESULT RegisterServer(const std::string& library_path) {
  snapin::RegisterComClass(CLSID_Snapin, IDS_SNAPIN_NAME, library_path);
  snapin::RegisterComClass(CLSID_SnapinAbout, IDS_ABOUT_NAME, library_path);
  const std::string snapin_key = CLSIDToString(CLSID_Snapin);
  SetSnapInsValue(snapin_key, nullptr, "NameString", IDS_NAME_STRING);
  SetSnapInsValue(snapin_key, nullptr, "About", CLSIDToString(CLSID_SnapinAbout).c_str());
  if (!snapin::RegisterExtensionRows(kExtensionTable)) return S_OK;
  SetSnapInsValue(CLSIDToString(CLSID_DirectorySnapin), ("NodeTypes\\" + CLSIDToString(NODETYPE_Container)).c_str(),
                  nullptr, nullptr);
  return S_OK;
}

HRESULT UnregisterServer() {
  DeleteKeyTree(qvnx::registry::Hive::kClassesRoot, "CLSID\\" + CLSIDToString(CLSID_Snapin));
  DeleteKeyTree(qvnx::registry::Hive::kLocalMachine, std::string(kSnapInsKey) + "\\" + CLSIDToString(CLSID_Snapin));
  snapin::UnregisterExtensionRows(kExtensionTable);
  return S_OK;
}

}  // namespace qvnxrecipmgmt
