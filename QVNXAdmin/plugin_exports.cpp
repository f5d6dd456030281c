// The four exports of the in-process server (the only symbols the library exports).

#include "QVNXAdmin/component_data.h"
#include "QVNXAdmin/registration.h"
#include "QVNXAdmin/resources.h"
#include "QVNXAdmin/snapin_ids.h"
#include "common/snapin/exports.h"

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

}  // namespace

QVNX_SNAPIN_EXPORTS(kLibrary)
