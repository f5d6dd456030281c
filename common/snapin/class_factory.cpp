/*
 * Hands out factories and the objects they make by one scheme: each starts at zero references and
 * its QueryInterface takes the first. GetClassObject picks the maker by class id, and
 * CreateInstance later calls it.
 */
#include "common/snapin/class_factory.h"

#include <new>

namespace snapin {

HRESULT CClassFactory::CreateInstance(IUnknown* outer, const IID& iid, void** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  IUnknown* object = maker_();
  if (object == nullptr) return E_OUTOFMEMORY;
  // The new object starts at 0 references: a failed QueryInterface frees it again.
  object->AddRef();
  HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

HRESULT CClassFactory::LockServer(BOOL lock) {
  if (lock) {
    ++LockCount;
  } else {
    --LockCount;
    ReleasedOne();
  }
  return S_OK;
}

HRESULT GetClassObject(const SnapinClasses& classes, const CLSID& clsid, const IID& iid, void** out) {
  if (!(clsid == classes.snapin) && !(clsid == classes.about)) return CLASS_E_CLASSNOTAVAILABLE;
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  // Checked before the factory is made, because a failed QueryInterface would leave it at zero
  // references with nobody to release it.
  if (!(iid == IID_IUnknown) && !(iid == IID_IClassFactory)) return E_NOINTERFACE;
  auto* factory =
      new (std::nothrow) CClassFactory(clsid == classes.about ? classes.make_about : classes.make_snapin);
  if (factory == nullptr) return E_OUTOFMEMORY;
  return factory->QueryInterface(iid, out);
}

}  // namespace snapin
