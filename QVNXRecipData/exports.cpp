// The four exports of the in-process server (the only symbols the library exports).

#include <new>

#include "QVNXRecipData/prop_sheet_extension.h"
#include "QVNXRecipData/recipdata_ids.h"
#include "QVNXRecipData/registration.h"
#include "common/devicepage/device_images.h"
#include "common/snapin/class_factory.h"
#include "common/snapin/snapin_about.h"
#include "platform/console/runtime/console_runtime.h"

// C linkage keeps the plain names by which a host looks the functions up, and default visibility
// exports them even when the library is built with hidden symbols.
#define QVNX_EXPORT extern "C" __attribute__((visibility("default")))

using namespace qvnxrecipdata;

namespace {

// Registered when the library is loaded; the library reads none of them itself.
const bool kFormatsRegistered = [] {
  for (const char* name : {"CCF_DISPLAY_NAME", "CCF_NODETYPE", "CCF_SNAPIN_CLASSID"}) RegisterClipboardFormatA(name);
  return true;
}();

// Gives null when memory runs out instead of throwing. The cast names the interface through which
// the object is converted to IUnknown.
IUnknown* MakeExtension() { return static_cast<IExtendPropertySheet2*>(new (std::nothrow) CPropSheetExtension); }

IUnknown* MakeAbout() {
  using namespace devicepage;
  // The values are matched by position, so their order must follow AboutInfo. The 16-pixel image
  // is passed twice.
  const snapin::AboutInfo info{IDS_DESCRIPTION,
                               kProviderText,
                               IDS_VERSION,
                               LoadDeviceImage(IDB_DEVICE_16),
                               LoadDeviceImage(IDB_DEVICE_16),
                               LoadDeviceImage(IDB_DEVICE_32),
                               LoadDeviceImage(IDI_RECIPDATA),
                               kImageMask};
  return static_cast<ISnapinAbout*>(new (std::nothrow) snapin::CSnapinAbout(info));
}

// Pairs the two class ids with their two makers, in the same order; DllGetClassObject passes this
// table on.
const snapin::SnapinClasses kClasses{CLSID_Snapin, CLSID_SnapinAbout, MakeExtension, MakeAbout};

}  // namespace

QVNX_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return snapin::GetClassObject(kClasses, clsid, iid, out);
}

QVNX_EXPORT HRESULT DllCanUnloadNow() { return snapin::CanUnloadNow(); }

// Registration is given the library's own path, which removal does not need.
QVNX_EXPORT HRESULT DllRegisterServer() { return RegisterServer(snapin::ModulePath()); }

QVNX_EXPORT HRESULT DllUnregisterServer() { return UnregisterServer(); }
