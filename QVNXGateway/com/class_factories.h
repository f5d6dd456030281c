#pragma once
// The class factories of the local server, one per class, each holding only its reference count
// (1 when made): CFactory makes CQVNXStatus, CFactoryMessaging CQVNXMessaging, CFactoryClient
// CQVNXClient and CFactoryAdmin CQVNXAdmin. They live from the service entry's registration of the
// class objects until it revokes and releases them (class_objects.h).

#include <new>

#include "QVNXGateway/com/com_object.h"
#include "QVNXGateway/com/qvnx_admin.h"
#include "QVNXGateway/com/qvnx_client.h"
#include "QVNXGateway/com/qvnx_messaging.h"
#include "QVNXGateway/com/qvnx_status.h"
#include "platform/com/com_object.h"

// QueryInterface: E_POINTER without an out pointer; IUnknown and IClassFactory are offered.
// CreateInstance: E_POINTER without an out pointer, CLASS_E_NOAGGREGATION for a non-null outer,
// E_OUTOFMEMORY when the object cannot be made; otherwise the new object's QueryInterface result for
// `riid` (the object is released once, so it lives on only through what QueryInterface handed out).
// LockServer: S_OK; the service's life does not depend on it.
template <class Made>
class ClassFactoryOf : public qvnx::com::Object<E_POINTER, qvnx::com::Implements<IClassFactory, IID_IClassFactory>> {
 public:
  ClassFactoryOf() : Object(1) {}

  HRESULT CreateInstance(IUnknown* outer, const IID& riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    Made* made = new (std::nothrow) Made();
    if (made == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = made->QueryInterface(riid, object);
    made->Release();
    return hr;
  }
  HRESULT LockServer(int32_t) override { return S_OK; }

 protected:
  ~ClassFactoryOf() override = default;
};

class CFactory final : public ClassFactoryOf<CQVNXStatus> {};
class CFactoryMessaging final : public ClassFactoryOf<CQVNXMessaging> {};
class CFactoryClient final : public ClassFactoryOf<CQVNXClient> {};
class CFactoryAdmin final : public ClassFactoryOf<CQVNXAdmin> {};
