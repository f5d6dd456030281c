// The four exports of the in-process server (the only symbols the library exports).

#include <new>

#include "QVNXAdmin/class_factory.h"
#include "QVNXAdmin/module.h"
#include "QVNXAdmin/registration.h"
#include "QVNXAdmin/snapin_ids.h"

#define QVNX_EXPORT extern "C" __attribute__((visibility("default")))

using namespace qvnxadmin;

QVNX_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  if (!(clsid == CLSID_Snapin) && !(clsid == CLSID_SnapinAbout)) return CLASS_E_CLASSNOTAVAILABLE;
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  if (!(iid == IID_IUnknown) && !(iid == IID_IClassFactory)) return E_NOINTERFACE;
  auto* factory = new (std::nothrow) CClassFactory(clsid == CLSID_SnapinAbout ? CClassFactory::kAbout
                                                                               : CClassFactory::kSnapin);
  if (factory == nullptr) return E_OUTOFMEMORY;
  return factory->QueryInterface(iid, out);
}

QVNX_EXPORT HRESULT DllCanUnloadNow() { return ObjectCount == 0 && LockCount == 0 ? S_OK : S_FALSE; }

QVNX_EXPORT HRESULT DllRegisterServer() { return RegisterServer(ModulePath()); }

QVNX_EXPORT HRESULT DllUnregisterServer() { return UnregisterServer(); }
