/*
 * Turns a class request into a live COM object. The kind fixed at construction decides which class
 * CreateInstance makes, and the interface asked for is then looked up on the new object itself.
 * The factory counts its own references from 0 and deletes itself when the last is released.
 */
#include "QVNXAdmin/class_factory.h"

#include <new>

#include "QVNXAdmin/component_data.h"
#include "QVNXAdmin/snapin_about.h"

namespace qvnxadmin {

HRESULT CClassFactory::QueryInterface(const IID& iid, void** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  if (!(iid == IID_IUnknown) && !(iid == IID_IClassFactory)) return E_NOINTERFACE;
  *out = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

ULONG CClassFactory::Release() {
  // The count is kept in a local, since no member may be read once the object has deleted itself.
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT CClassFactory::CreateInstance(IUnknown* outer, const IID& iid, void** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  IUnknown* object = nullptr;
  if (kind_ == kAbout) {
    object = static_cast<ISnapinAbout*>(new (std::nothrow) CSnapinAbout);
  } else {
    object = static_cast<IComponentData*>(new (std::nothrow) CComponentData);
  }
  if (object == nullptr) return E_OUTOFMEMORY;
  // The new object starts at 0 references: a failed QueryInterface frees it again.
  object->AddRef();
  // A successful query takes the count from 1 to 2 and the Release below leaves the caller's 1; a
  // failed one drops it from 1 to 0.
  HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

HRESULT CClassFactory::LockServer(BOOL lock) {
  if (lock) {
    ++LockCount;
  } else {
    --LockCount;
  }
  return S_OK;
}

}  // namespace qvnxadmin
