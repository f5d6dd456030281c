// The four exports of the in-process server (the only symbols the library exports).

#include "QVNXRecipData/prop_sheet_extension.h"
#include "QVNXRecipData/recipdata_ids.h"
#include "QVNXRecipData/registration.h"
#include "common/devicepage/device_images.h"
#include "common/snapin/exports.h"
#include "platform/console/runtime/console_runtime.h"

using namespace qvnxrecipdata;

namespace {

// Registered when the library is loaded; the library reads none of them itself.
const bool kFormatsRegistered = [] {
  for (const char* name : {"CCF_DISPLAY_NAME", "CCF_NODETYPE", "CCF_SNAPIN_CLASSID"}) RegisterClipboardFormatA(name);
  return true;
}();

IUnknown* MakeAbout() {
  using namespace devicepage;
  return snapin::MakeAboutObject({IDS_DESCRIPTION, kProviderText, IDS_VERSION, LoadDeviceImage(IDB_DEVICE_16),
                                  LoadDeviceImage(IDB_DEVICE_16), LoadDeviceImage(IDB_DEVICE_32),
                                  LoadDeviceImage(IDI_RECIPDATA), kImageMask});
}

const snapin::SnapinLibrary kLibrary{
    {CLSID_Snapin, CLSID_SnapinAbout, snapin::MakeObject<CPropSheetExtension, IExtendPropertySheet2>, MakeAbout},
    RegisterServer,
    UnregisterServer};

}  // namespace

QVNX_SNAPIN_EXPORTS(kLibrary)
