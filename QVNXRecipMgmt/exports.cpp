// The four exports of the in-process server (the only symbols the library exports).

#include <new>

#include "QVNXRecipMgmt/component_data.h"
#include "QVNXRecipMgmt/recipmgmt_ids.h"
#include "QVNXRecipMgmt/registration.h"
#include "common/devicepage/device_images.h"
#include "common/snapin/class_factory.h"
#include "common/snapin/snapin_about.h"

// extern "C" keeps the names unmangled so that a loader can find them by name, and default
// visibility keeps them exported even in a build that hides other symbols.
#define QVNX_EXPORT extern "C" __attribute__((visibility("default")))

using namespace qvnxrecipmgmt;

namespace {

// With nothrow, running out of memory gives a null pointer, which the cast keeps null, rather than
// an exception. The cast also fixes that the IUnknown returned is the one reached through
// IComponentData.
IUnknown* MakeComponentData() { return static_cast<IComponentData*>(new (std::nothrow) CComponentData); }

IUnknown* MakeAbout() {
  using namespace devicepage;
  const snapin::AboutInfo info{IDS_DESCRIPTION,
                               kProviderText,
                               IDS_VERSION,
                               LoadDeviceImage(IDB_DEVICE_16),
                               LoadDeviceImage(IDB_DEVICE_16),
                               LoadDeviceImage(IDB_DEVICE_32),
                               LoadDeviceImage(IDI_RECIPMGMT),
                               kImageMask};
  return static_cast<ISnapinAbout*>(new (std::nothrow) snapin::CSnapinAbout(info));
}

// Holds the two makers as function pointers, so setting up this table creates no object.
const snapin::SnapinClasses kClasses{CLSID_Snapin, CLSID_SnapinAbout, MakeComponentData, MakeAbout};

}  // namespace

QVNX_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return snapin::GetClassObject(kClasses, clsid, iid, out);
}

QVNX_EXPORT HRESULT DllCanUnloadNow() { return snapin::CanUnloadNow(); }

// Registration needs the library's own path to record it; unregistering takes none.
QVNX_EXPORT HRESULT DllRegisterServer() { return RegisterServer(snapin::ModulePath()); }

QVNX_EXPORT HRESULT DllUnregisterServer() { return UnregisterServer(); }
