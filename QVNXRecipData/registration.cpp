/*
 * Describes the library to the shared registration code as constant data, so that registering and
 * unregistering both work from the same kLibrary.
 */
#include "QVNXRecipData/registration.h"

#include "QVNXRecipData/recipdata_ids.h"
#include "common/snapin/registration.h"

namespace qvnxrecipdata {

namespace {

// The one row ties CLSID_Snapin to the contact class, with kExtensionName as the text stored for
// it.
constexpr snapin::ExtensionRow kExtensionTable[] = {
    {3, NODETYPE_Contact, CLSID_Snapin, kExtensionName},
};

const snapin::ExtensionLibrary kLibrary{CLSID_Snapin,     CLSID_SnapinAbout,     IDS_SNAPIN_NAME, IDS_ABOUT_NAME,
                                        IDS_NAME_STRING,  kExtensionTable,       CLSID_DirectorySnapin,
                                        NODETYPE_Contact};

}  // namespace

HRESULT RegisterServer(const std::string& library_path) {
  return snapin::RegisterExtensionLibrary(kLibrary, library_path);
}

HRESULT UnregisterServer() { return snapin::UnregisterExtensionLibrary(kLibrary); }

}  // namespace qvnxrecipdata
