// The four exports of the in-process server (the only symbols the library exports).

#include <new>

#include "QVNXAdmin/component_data.h"
#include "QVNXAdmin/registration.h"
#include "QVNXAdmin/resources.h"
#include "QVNXAdmin/snapin_ids.h"
#include "common/snapin/class_factory.h"
#include "common/snapin/snapin_about.h"

// C linkage keeps each name unmangled so a loader can look it up by name, and default visibility
// exports it even when the rest of the library is built hidden.
#define QVNX_EXPORT extern "C" __attribute__((visibility("default")))

using namespace qvnxadmin;

namespace {

// With nothrow a failed allocation yields null instead of an exception, and the cast keeps it
// null.
IUnknown* MakeComponentData() { return static_cast<IComponentData*>(new (std::nothrow) CComponentData); }

IUnknown* MakeAbout() {
  const snapin::AboutInfo info{IDS_DESCRIPTION,
                               kProviderText,
                               IDS_VERSION,
                               LoadBitmapResource(IDB_FOLDER_16),
                               LoadBitmapResource(IDB_FOLDER_OPEN),
                               LoadBitmapResource(IDB_FOLDER_32),
                               LoadBitmapResource(IDI_SNAPIN),
                               kMaskColor};
  return static_cast<ISnapinAbout*>(new (std::nothrow) snapin::CSnapinAbout(info));
}

// The two class ids come first, then their two makers in the same order; swapping one pair alone
// would answer a class id with the wrong object.
const snapin::SnapinClasses kClasses{CLSID_Snapin, CLSID_SnapinAbout, MakeComponentData, MakeAbout};

}  // namespace

QVNX_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return snapin::GetClassObject(kClasses, clsid, iid, out);
}

QVNX_EXPORT HRESULT DllCanUnloadNow() { return snapin::CanUnloadNow(); }

// The path is worked out at the time of the call, so the library is registered where it is loaded
// from.
QVNX_EXPORT HRESULT DllRegisterServer() { return RegisterServer(ModulePath()); }

QVNX_EXPORT HRESULT DllUnregisterServer() { return UnregisterServer(); }
