#pragma once
// The class factories of the local server, one per class, each holding only its reference count
// (1 when made): CFactory makes CQVNXStatus, CFactoryMessaging CQVNXMessaging, CFactoryClient
// CQVNXClient and CFactoryAdmin CQVNXAdmin. They live from the service entry's registration of the
// class objects until it revokes and releases them (class_objects.h).

#include <atomic>
#include <new>

#include "QVNXGateway/com/com_object.h"
#include "QVNXGateway/com/qvnx_admin.h"
#include "QVNXGateway/com/qvnx_client.h"
#include "QVNXGateway/com/qvnx_messaging.h"
#include "QVNXGateway/com/qvnx_status.h"

template <class Object>
class ClassFactoryOf : public IClassFactory {
 public:
  HRESULT QueryInterface(const IID& riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (!(riid == IID_IUnknown) && !(riid == IID_IClassFactory)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return m_refs.fetch_add(1) + 1; }
  uint32_t Release() override {
    uint32_t left = m_refs.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }

  HRESULT CreateInstance(IUnknown* outer, const IID& riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    Object* made = new (std::nothrow) Object();
    if (made == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = made->QueryInterface(riid, object);
    made->Release();
    return hr;
  }
  HRESULT LockServer(int) override { return S_OK; }

 protected:
  ~ClassFactoryOf() override = default;

 private:
  std::atomic<uint32_t> m_refs{1};
};

class CFactory final : public ClassFactoryOf<CQVNXStatus> {};
class CFactoryMessaging final : public ClassFactoryOf<CQVNXMessaging> {};
class CFactoryClient final : public ClassFactoryOf<CQVNXClient> {};
class CFactoryAdmin final : public ClassFactoryOf<CQVNXAdmin> {};
