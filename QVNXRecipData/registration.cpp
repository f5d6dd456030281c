#include "QVNXRecipData/registration.h"

#include "QVNXRecipData/recipdata_ids.h"
#include "common/registration/registry_keys.h"
#include "common/snapin/registration.h"

namespace qvnxrecipdata {

namespace {

constexpr snapin::ExtensionRow kExtensionTable[] = {
    {3, NODETYPE_Contact, CLSID_Snapin, kExtensionName},
};

}  // namespace

HRESULT RegisterServer(const std::string& library_path) {
  snapin::RegisterComClass(CLSID_Snapin, IDS_SNAPIN_NAME, library_path);
  snapin::RegisterComClass(CLSID_SnapinAbout, IDS_ABOUT_NAME, library_path);
  const std::string snapin_key = CLSIDToString(CLSID_Snapin);
  SetSnapInsValue(snapin_key, nullptr, "NameString", IDS_NAME_STRING);
  SetSnapInsValue(snapin_key, nullptr, "About", CLSIDToString(CLSID_SnapinAbout).c_str());
  if (!snapin::RegisterExtensionRows(kExtensionTable)) return S_OK;
  SetSnapInsValue(CLSIDToString(CLSID_DirectorySnapin), ("NodeTypes\\" + CLSIDToString(NODETYPE_Contact)).c_str(),
                  nullptr, nullptr);
  return S_OK;
}

HRESULT UnregisterServer() {
  DeleteKeyTree(qvnx::registry::Hive::kClassesRoot, "CLSID\\" + CLSIDToString(CLSID_Snapin));
  DeleteKeyTree(qvnx::registry::Hive::kLocalMachine, std::string(kSnapInsKey) + "\\" + CLSIDToString(CLSID_Snapin));
  snapin::UnregisterExtensionRows(kExtensionTable);
  return S_OK;
}

}  // namespace qvnxrecipdata
