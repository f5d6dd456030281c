// The four exports of the in-process server (the only symbols the library exports).

#include "QVNXAdmin/component_data.h"
#include "QVNXAdmin/registration.h"
#include "QVNXAdmin/resources.h"
#include "QVNXAdmin/snapin_ids.h"
#include "common/snapin/exports.h"
#include "platform/directory/directory.h"

using namespace qvnxadmin;

namespace {

IUnknown* MakeAbout() {
  return snapin::MakeAboutObject({IDS_DESCRIPTION, kProviderText, IDS_VERSION, LoadBitmapResource(IDB_FOLDER_16),
                                  LoadBitmapResource(IDB_FOLDER_OPEN), LoadBitmapResource(IDB_FOLDER_32),
                                  LoadBitmapResource(IDI_SNAPIN), kMaskColor});
}

const snapin::SnapinLibrary kLibrary{
    {CLSID_Snapin, CLSID_SnapinAbout, snapin::MakeObject<CComponentData, IComponentData>, MakeAbout},
    RegisterServer,
    UnregisterServer};

// The library stays mapped after the console unloads it (-z nodelete): its directory sessions go
// with its last object, and the next load connects with the directory settings of its own time.
void DropDirectorySessions() { qvnx::directory::SetProvider(nullptr); }
const bool g_idle_hook_set = (snapin::SetIdleHook(DropDirectorySessions), true);

}  // namespace

QVNX_SNAPIN_EXPORTS(kLibrary)
