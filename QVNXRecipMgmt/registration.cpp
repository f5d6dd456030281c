/*
 * Describes the library as constant data and leaves the registry work to the shared snap-in
 * functions. Registering and unregistering both pass the same kLibrary, so a change to the table
 * reaches both.
 */
#include "QVNXRecipMgmt/registration.h"

#include "QVNXRecipMgmt/recipmgmt_ids.h"
#include "common/snapin/registration.h"

namespace qvnxrecipmgmt {

namespace {

// Both node types get the same three rows, with the kinds 0, 3 and 1. Extending another directory
// class in the same way takes three more rows.
constexpr snapin::ExtensionRow kExtensionTable[] = {
    {0, NODETYPE_OrganizationalUnit, CLSID_Snapin, kExtensionName},
    {3, NODETYPE_OrganizationalUnit, CLSID_Snapin, kExtensionName},
    {1, NODETYPE_OrganizationalUnit, CLSID_Snapin, kExtensionName},
    {0, NODETYPE_Container, CLSID_Snapin, kExtensionName},
    {3, NODETYPE_Container, CLSID_Snapin, kExtensionName},
    {1, NODETYPE_Container, CLSID_Snapin, kExtensionName},
};

const snapin::ExtensionLibrary kLibrary{CLSID_Snapin,     CLSID_SnapinAbout,     IDS_SNAPIN_NAME, IDS_ABOUT_NAME,
                                        IDS_NAME_STRING,  kExtensionTable,       CLSID_DirectorySnapin,
                                        NODETYPE_Container};

}  // namespace

HRESULT RegisterServer(const std::string& library_path) {
  return snapin::RegisterExtensionLibrary(kLibrary, library_path);
}

HRESULT UnregisterServer() { return snapin::UnregisterExtensionLibrary(kLibrary); }

}  // namespace qvnxrecipmgmt
