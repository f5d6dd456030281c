// The four exports of the in-process server (the only symbols the library exports).

#include "QVNXRecipMgmt/component_data.h"
#include "QVNXRecipMgmt/recipmgmt_ids.h"
#include "QVNXRecipMgmt/registration.h"
#include "common/devicepage/device_images.h"
#include "common/snapin/exports.h"

using namespace qvnxrecipmgmt;

namespace {

IUnknown* MakeAbout() {
  using namespace devicepage;
  // The braces fill the about information by position, so the order of the values matters.
  return snapin::MakeAboutObject({IDS_DESCRIPTION, kProviderText, IDS_VERSION, LoadDeviceImage(IDB_DEVICE_16),
                                  LoadDeviceImage(IDB_DEVICE_16), LoadDeviceImage(IDB_DEVICE_32),
                                  LoadDeviceImage(IDI_RECIPMGMT), kImageMask});
}

// MakeObject, MakeAbout and the two registration functions are only named here, not called;
// building the table creates no object and registers nothing.
const snapin::SnapinLibrary kLibrary{
    {CLSID_Snapin, CLSID_SnapinAbout, snapin::MakeObject<CComponentData, IComponentData>, MakeAbout},
    RegisterServer,
    UnregisterServer};

}  // namespace

// Stands outside the unnamed namespace and after kLibrary, which it takes by name.
QVNX_SNAPIN_EXPORTS(kLibrary)
